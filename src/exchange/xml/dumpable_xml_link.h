#pragma once

#include "exchange/xml/dumpable_xml.h"
#include "kor/database.h"
#include "kor/link.h"

namespace kor {

// The element handler of one link: its description, or its pairs of records.
class Dumpable_XML_Link : public Dumpable_XML {
public:
    // For writing the link, and for reading its pairs.
    explicit Dumpable_XML_Link(const smart_ptr<I_Link>& link);
    // For reading the description of the link `name` of `database`.
    Dumpable_XML_Link(const smart_ptr<I_Database>& database, const String& name);

    void WriteDescription(const smart_ptr<I_Dumper>& dumper) override;
    void WriteData(const smart_ptr<I_Dumper>& dumper) override;
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override;
};

}  // namespace kor
