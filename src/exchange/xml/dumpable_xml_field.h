#pragma once

#include "exchange/xml/dumpable_xml.h"
#include "kor/field.h"
#include "kor/table.h"

namespace kor {

// The element handler of one field: its description, or its value in a record.
class Dumpable_XML_Field : public Dumpable_XML {
public:
    // For writing the field.
    explicit Dumpable_XML_Field(const smart_ptr<I_Field>& field);
    // For reading the description of the field `name` of `table`.
    Dumpable_XML_Field(const smart_ptr<I_TableEx>& table, const UChar* name);

    void WriteDescription(const smart_ptr<I_Dumper>& dumper) override;
    void WriteData(const smart_ptr<I_Dumper>& dumper) override;
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override;
};

}  // namespace kor
