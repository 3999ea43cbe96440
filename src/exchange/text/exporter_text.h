#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exchange/text/exchange.h"
#include "kor/blob.h"
#include "text/stream_converter.h"

namespace kor {

// The exporter of delimited text: one line per record, values in field order between field
// delimiters, an optional header line of the field names first.
//
// A line is written so that the importer reads back every value as it was:
// - NULL is nothing between two delimiters;
// - texts (String, VarChar, Text) stand in double quotes, a double quote inside escaped by a
//   backslash. Backslashes that end the text follow the closing quote, where they cannot
//   escape it; so an empty text is two double quotes;
// - other values stand bare in their value class's text form, and in quotes too when that
//   text holds a delimiter or starts with a double quote;
// - FixedBinary, VarBinary, BLOB and Picture data are upper-case hexadecimal digits;
// - header names are quoted as texts.
//
// Encodings: no name and every spelling of UTF-16 write the UTF-16 mark and little-endian
// units; any other name goes through one converter state for the whole file, after the mark
// of that encoding when it has one. A character the encoding lacks refuses the export.
class Exporter_Text final : public Unknown_Imp<I_Exporter> {
public:
    // Options (null: all defaults): "FieldDelimiter" (","), "RecordDelimiter" (CR LF),
    // "Encoding" (none) and "HasColumnHeader" (false). An unknown encoding throws 0x0A000.
    Exporter_Text(const smart_ptr<I_Table>& table, const smart_ptr<I_FileIterator>& stream,
                  const smart_ptr<const I_PropertyContainer>& options);

    void BeginExport() override;
    void ExportRecord() override;
    void EndExport() override;

private:
    ~Exporter_Text() override = default;

    // How a column's values are written.
    enum class Form : u8 { kBare, kQuoted, kBlob };
    struct Column {
        smart_ptr<I_Field> field;  // keeps the value object and the BLOB face alive
        I_Value* value = nullptr;
        I_FldBlob* blob = nullptr;
        Form form = Form::kBare;
    };

    void AppendValue(const Column& column);
    // `text` in double quotes, escaped.
    void AppendQuoted(std::u16string_view text);
    bool NeedsQuotes(std::u16string_view text) const;
    void WriteLine();

    smart_ptr<I_FileIterator> mStream;
    smart_ptr<I_Table> mTable;
    std::u16string mFieldDelimiter = u",";
    std::u16string mRecordDelimiter = u"\r\n";
    std::string mEncoding;
    bool mHeader = false;
    std::unique_ptr<StreamConverter> mConverter;  // null: UTF-16 little-endian
    std::vector<Column> mColumns;

    // Reused for every line: the line, one value's text or bytes, the line's bytes.
    std::u16string mLine;
    std::u16string mText;
    std::vector<u8> mData;
    std::string mBytes;
};

}  // namespace kor
