#pragma once

#include "kor/node.h"
#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

// A named SQL procedure kept in a database's schema: its text, and the compiled form the SQL
// layer caches in it until the text or a table it reads changes. Exported so that a host can
// derive its own procedures.
class KOR_API I_StoredProcedure : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1955;

    // 0 until the procedure has a place in the schema.
    virtual u32 get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual const String& get_ProcText() const = 0;
    virtual void put_ProcText(const String& text) = 0;
    // The compiled procedure, or null while it is not compiled.
    virtual smart_ptr<I_Node> get_SqlObject() const = 0;
    virtual void put_SqlObject(const smart_ptr<I_Node>& procedure) = 0;
};

}  // namespace kor
