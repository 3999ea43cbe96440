#pragma once

#include "exchange/xml/dumpable_xml.h"
#include "frame/error_codes.h"
#include "kor/table.h"
#include "kshared/base/exception.h"

namespace kor {

// The element handler of one table: its description and its records.
class Dumpable_XML_Table : public Dumpable_XML {
public:
    explicit Dumpable_XML_Table(const smart_ptr<I_Table>& table) : mTable(table) {}

    // The table level is not part of this engine yet: each throws xFeatureError 0x0A000.
    void WriteDescription(const smart_ptr<I_Dumper>&) override {
        throw xFeatureError(err::kFeatureNotSupported, "Dumpable_XML_Table::WriteDescription");
    }
    void WriteData(const smart_ptr<I_Dumper>&) override {
        throw xFeatureError(err::kFeatureNotSupported, "Dumpable_XML_Table::WriteData");
    }
    void GetHandlers(StartElementCallback&, EndElementCallback&, CharacterDataCallback&) override {
        throw xFeatureError(err::kFeatureNotSupported, "Dumpable_XML_Table::GetHandlers");
    }

private:
    smart_ptr<I_Table> mTable;
};

}  // namespace kor
