#include "exchange/xml/dumper_xml.h"

#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "storage/file_iterator.h"

namespace kor {

namespace {

[[noreturn]] void NotYetInThisEngine(const char* operation) {
    throw xFeatureError(err::kFeatureNotSupported, String(operation));
}

}  // namespace

Dumper_XML::Dumper_XML(const smart_ptr<I_FileIterator>& stream, EDumpData data, bool formatted, ELineEnd lineEnd,
                       String encoding)
    : mStream(stream), mData(data), mFormatted(formatted), mLineEnd(lineEnd), mEncoding(std::move(encoding)) {}

Dumper_XML::Dumper_XML(const smart_ptr<I_FileIterator>& stream, String encoding)
    : mStream(stream), mEncoding(std::move(encoding)) {}

Dumper_XML::~Dumper_XML() = default;

void Dumper_XML_Database::DoDump(const smart_ptr<I_Dumpable>&) { NotYetInThisEngine("Dumper_XML_Database::DoDump"); }
void Dumper_XML_Database::Load(const smart_ptr<I_Dumpable>&) { NotYetInThisEngine("Dumper_XML_Database::Load"); }
void Dumper_XML_Table::DoDump(const smart_ptr<I_Dumpable>&) { NotYetInThisEngine("Dumper_XML_Table::DoDump"); }
void Dumper_XML_Table::Load(const smart_ptr<I_Dumpable>&) { NotYetInThisEngine("Dumper_XML_Table::Load"); }

}  // namespace kor
