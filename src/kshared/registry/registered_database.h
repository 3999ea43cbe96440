#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

// What the registry of databases knows of a database. The foundation library includes nothing
// of the engine, so the engine's database interface derives from this one and a database is
// registered as what it is here; the engine's own lookups take it back as a database.
class I_RegisteredDatabase : public virtual I_Unknown {
public:
    // No fixed id was given to this interface; 402 is free among the engine's ids.
    static constexpr InterfaceID kIID = 402;

    // The name of the file of the database's location: "shop.kdb"; empty without a location.
    virtual const String& get_Name() const = 0;
    virtual bool get_IsOpen() const = 0;
    // Writes every buffered change to the files.
    virtual void Flush() = 0;
    // Writes everything out and closes the files; the database can be opened again.
    virtual void Close() = 0;
};

}  // namespace kor
