#pragma once

#include "exchange/xml/dumpable_xml.h"
#include "kor/dump.h"
#include "kshared/base/string.h"

namespace kor {

class I_FileIterator;

// Writes a whole XML document through a file iterator, or reads one, driving the element
// handler of its root. A dumper serves one dump or one load; the caller owns and closes the
// file.
class I_Dumper : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 454;

    virtual void DoDump(const smart_ptr<I_Dumpable>& handler) = 0;
    virtual void Load(const smart_ptr<I_Dumpable>& handler) = 0;
};

// What both root dumpers keep: the stream and, for writing, what the document holds and how
// its text is laid out.
class Dumper_XML : public Unknown_Imp<I_Dumper> {
protected:
    // For writing.
    Dumper_XML(const smart_ptr<I_FileIterator>& stream, EDumpData data, bool formatted, ELineEnd lineEnd,
               String encoding);
    // For reading.
    Dumper_XML(const smart_ptr<I_FileIterator>& stream, String encoding);
    ~Dumper_XML() override;

    smart_ptr<I_FileIterator> mStream;
    EDumpData mData = kDumpStructure;
    bool mFormatted = false;
    ELineEnd mLineEnd = kLineEndCrLf;
    String mEncoding;
};

// The document of a whole database, root element "Database".
class Dumper_XML_Database final : public Dumper_XML {
public:
    Dumper_XML_Database(const smart_ptr<I_FileIterator>& stream, EDumpData data, bool formatted, ELineEnd lineEnd,
                        String encoding)
        : Dumper_XML(stream, data, formatted, lineEnd, std::move(encoding)) {}
    Dumper_XML_Database(const smart_ptr<I_FileIterator>& stream, String encoding)
        : Dumper_XML(stream, std::move(encoding)) {}

    // The XML writer and reader are not part of this engine yet: both throw xFeatureError
    // 0x0A000 naming themselves, before a byte moves.
    void DoDump(const smart_ptr<I_Dumpable>& handler) override;
    void Load(const smart_ptr<I_Dumpable>& handler) override;
};

// The document of one table, root element "BaseObject".
class Dumper_XML_Table final : public Dumper_XML {
public:
    Dumper_XML_Table(const smart_ptr<I_FileIterator>& stream, EDumpData data, bool formatted, ELineEnd lineEnd,
                     const char* encoding)
        : Dumper_XML(stream, data, formatted, lineEnd, String(encoding)) {}
    Dumper_XML_Table(const smart_ptr<I_FileIterator>& stream, const char* encoding)
        : Dumper_XML(stream, String(encoding)) {}

    // As for a database: xFeatureError 0x0A000 until the XML layer comes.
    void DoDump(const smart_ptr<I_Dumpable>& handler) override;
    void Load(const smart_ptr<I_Dumpable>& handler) override;
};

}  // namespace kor
