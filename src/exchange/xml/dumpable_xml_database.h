#pragma once

#include "exchange/xml/dumpable_xml.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kshared/base/exception.h"

namespace kor {

// The element handler of a whole database: its settings, index styles, tables, links, views,
// procedures and triggers, then the records of its tables and links.
class Dumpable_XML_Database : public Dumpable_XML {
public:
    explicit Dumpable_XML_Database(const smart_ptr<I_Database>& database) : mDatabase(database) {}

    // The database level is not part of this engine yet: each throws xFeatureError 0x0A000.
    void WriteDescription(const smart_ptr<I_Dumper>&) override {
        throw xFeatureError(err::kFeatureNotSupported, "Dumpable_XML_Database::WriteDescription");
    }
    void WriteData(const smart_ptr<I_Dumper>&) override {
        throw xFeatureError(err::kFeatureNotSupported, "Dumpable_XML_Database::WriteData");
    }
    void GetHandlers(StartElementCallback&, EndElementCallback&, CharacterDataCallback&) override {
        throw xFeatureError(err::kFeatureNotSupported, "Dumpable_XML_Database::GetHandlers");
    }

private:
    smart_ptr<I_Database> mDatabase;
};

}  // namespace kor
