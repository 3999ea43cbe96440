#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/text/exchange.h"
#include "kor/blob.h"
#include "kshared/base/exception.h"
#include "kshared/io/file.h"
#include "text/stream_converter.h"

namespace kor {

// Cuts a delimited text file into values and delimiters. The file is decoded to UTF-16 in
// pieces of 4096 bytes, through one converter state for the whole file, and scanned once:
// nothing is read twice, a value or delimiter may cross any number of pieces, values have any
// length, and the character 0 is a character like any other.
//
// Outside double quotes a delimiter ends the value before it; the field delimiter is tried
// before the record delimiter. A double quote at the start of a value opens quotes, inside
// which delimiters are ordinary characters, two double quotes or a backslash and a double
// quote give one double quote, and any other double quote closes them; text after the closing
// quote continues the same value. A double quote inside an unquoted value is ordinary.
class ImporterText_Lexer {
public:
    enum Kind : u8 {
        kValue = 0,
        kFieldDelimiter = 1,
        kRecordDelimiter = 2,
        kEndOfFile = 3,  // a value still pending stays in the token
        kNoToken = 4,
    };

    ImporterText_Lexer() = default;
    ~ImporterText_Lexer();
    ImporterText_Lexer(const ImporterText_Lexer&) = delete;
    ImporterText_Lexer& operator=(const ImporterText_Lexer&) = delete;

    // The encoding of a file without a byte-order mark; a mark wins over it. Every spelling of
    // UTF-16 is little-endian. An unknown name throws 0x0A000.
    void SetEncoding(std::string_view name);
    // Opens the file; its own failures reach the caller.
    void Open(const smart_ptr<I_Location>& location);
    // Back to the first character after the byte-order mark.
    void Rewind();
    void SetFieldDelimiter(std::u16string_view delimiter) { mFieldDelimiter = delimiter; }
    void SetRecordDelimiter(std::u16string_view delimiter) { mRecordDelimiter = delimiter; }

    Kind NextToken();
    const UChar* get_TokenText() const noexcept { return mToken.data(); }
    u32 get_TokenLength() const noexcept { return static_cast<u32>(mToken.size()); }
    std::u16string_view get_Token() const noexcept { return mToken; }
    // The token is a value: it holds a character, or it was quoted (so "" is an empty value).
    bool get_TokenIsValue() const noexcept { return mIsValue; }

private:
    static constexpr u32 kPieceBytes = 4096;

    // At least `count` decoded units from the current position, reading more pieces as needed;
    // false when the file ends first.
    bool Available(size_t count);
    bool DelimiterHere(const std::u16string& delimiter);
    // Decodes the next piece onto the end of the text; false once nothing more comes.
    bool ReadPiece();

    smart_ptr<I_File> mFile;
    std::string mEncoding = "UTF-16";
    std::unique_ptr<StreamConverter> mConverter;  // null: UTF-16 little-endian
    u64 mFilePos = 0;
    bool mFileEnded = false;
    std::string mBytes;    // one piece as read
    std::string mCarry;    // an odd byte of UTF-16 left from the piece before
    std::u16string mText;  // decoded text not yet scanned, from `mPos`
    size_t mPos = 0;

    std::u16string mFieldDelimiter;
    std::u16string mRecordDelimiter;
    std::u16string mToken;
    bool mIsValue = false;
};

// The importer of delimited text: each line becomes a record, its columns go by position into
// the table's fields; extra columns are dropped, missing ones leave their fields blank.
//
// A value goes to its field as text, which the field's value class reads; hexadecimal digits
// for BLOB and Picture fields, whose data is written as a whole. A quoted empty value is the
// empty text in a String, VarChar or Text field and leaves any other field blank. A line with a
// value or a record that the table refuses adds no record, nor does a line that leaves a NOT NULL
// field without a default empty, nor a line whose value for a calculated or AUTOINCREMENT field
// is not the one the field computes for the record (0x80504, 0x80512, as INSERT refuses a value
// for one; an empty column is no value): the refusal is written to the warnings log with its line
// (counted from 0, a header line included) and column, and the import goes on; at its end
// `ThrowRefusals` reports how many lines were refused and why the first was.
class Importer_Text final : public Unknown_Imp<I_Importer> {
public:
    // Options (null: all defaults): "FieldDelimiter" and "RecordDelimiter" (none: a line is one
    // column, the file one line), "Encoding" ("UTF-16") and "HasColumnHeader" (false; true
    // skips the first line). Opens the file. A null table makes an importer that only analyses.
    Importer_Text(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& location,
                  const smart_ptr<const I_PropertyContainer>& options);

    smart_ptr<I_Table> get_Table() const override { return mTable; }
    // Counts the columns of the first line: its field delimiters, and one more when it ends
    // with a record delimiter or, with a record delimiter set, when it is a last line that
    // is not empty.
    void Analyse() override;
    u16 get_ColumnCount() const override { return static_cast<u16>(std::min<u32>(mColumnCount, 0xFFFF)); }
    bool BeginImport() override { return true; }
    // Reads one line and adds it as a record; false at the end of the file, or when a line
    // reaches 65535 columns. A last line without a record delimiter is added when it holds a
    // field delimiter, or, with a record delimiter set, anything at all. An empty line adds a
    // blank record.
    bool ImportRecord() override;
    u32 get_DataLineCount() const override { return mDataLines; }
    void ThrowRefusals() const override;

private:
    ~Importer_Text() override = default;

    // kText and kBinary values have a room, which a longer value is refused beyond. A
    // kCalculated field computes its value and takes none from the file, as INSERT gives it none.
    enum class Form : u8 { kValue, kText, kBinary, kBlob, kCalculated };
    struct Column {
        smart_ptr<I_Field> field;
        smart_ptr<I_Value> value;  // the field's current value, written into
        I_FldBlob* blob = nullptr;
        Form form = Form::kValue;
        smart_ptr<I_Value> given;  // kCalculated: the line's value, when it gives one
        bool givenOnLine = false;
    };

    void SetColumnValue(u32 column);
    void StoreValue(Column& column, std::u16string_view text);
    void AddRecordLogged();
    void CheckCalculatedValues(RecID rec);
    // Logs the refusal of the value at `column` and refuses the line for it.
    void RefuseValue(const xException& failure, u32 column);
    void EndLine();
    // Counts the current line as refused for `failure` at `column` (none: the record).
    void Refuse(const xException& failure, std::optional<u32> column);

    smart_ptr<I_Table> mTable;
    std::vector<u16> mCalculated;  // the columns of calculated fields
    smart_ptr<I_Location> mLocation;
    std::u16string mFieldDelimiter;
    std::u16string mRecordDelimiter;
    bool mHeader = false;
    ImporterText_Lexer mLexer;
    u32 mColumnCount = 0;
    std::vector<Column> mColumns;
    // NOT NULL fields without a default, blanked to NULL for each line: a line that gives one
    // of them no value is refused by the table, where the blank record would hold zero or the
    // empty text.
    std::vector<I_Field*> mRequired;
    bool mRecordMode = true;  // false while a header line is to be skipped
    u32 mLineCount = 0;       // lines completed, a header line included
    u32 mDataLines = 0;
    bool mLineRefused = false;  // a value of the current line was refused
    u32 mRefusedLines = 0;
    u32 mFirstRefusedCode = 0;
    std::u16string mFirstRefusal;  // where the first refused line failed, and why
    std::u16string mMessage;
};

}  // namespace kor
