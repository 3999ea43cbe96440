/*
 * Cuts a delimited text file into tokens and turns them into table records. The lexer decodes the
 * file piece by piece into one buffer and hands out values and delimiters; `ImportRecord` pulls
 * tokens until a line ends, storing values in the table's current record on the way, and `EndLine`
 * has that record added. Values and records refused with an `xException` do not stop the run: they
 * are logged and counted, and `ThrowRefusals` reports them once the import is over. The
 * constructor sets the encoding, opens the file and rewinds, in that order, and `Analyse` rewinds
 * again so that importing starts at the first line.
 */
#include "exchange/text/importer_text.h"

#include <algorithm>

#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kor/engine.h"
#include "kshared/base/exception.h"
#include "kshared/io/file_errors.h"
#include "kshared/io/file_win.h"
#include "kshared/text/unicode_routines.h"
#include "kshared/values/hex_text.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

constexpr u32 kMaxColumns = 0xFFFF;
constexpr char16_t kReplacement = 0xFFFD;

bool IsTextType(VALUE_TYPE type) noexcept { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }

// Fills the digits from the back, lowest first: 305 stores 5, then 0, then 3. The loop body runs
// once even for 0, which gives "0", and the largest u64 has 20 digits, so 24 places are enough.
void AppendNumber(std::u16string& text, u64 number) {
    char16_t digits[24];
    char16_t* end = digits + 24;
    char16_t* p = end;
    do {
        *--p = static_cast<char16_t>(u'0' + number % 10);
        number /= 10;
    } while (number != 0);
    text.append(p, end);
}

}  // namespace

// ---------------------------------------------------------------- ImporterText_Lexer

ImporterText_Lexer::~ImporterText_Lexer() {
    if (!mFile || !mFile->get_IsOpen()) return;
    // An exception that left a destructor would end the program, so a failing `Close` stops here.
    try {
        mFile->Close();
    } catch (...) {
        // Only reading happened: nothing of the file is lost.
    }
}

void ImporterText_Lexer::SetEncoding(std::string_view name) {
    mEncoding = name.empty() ? std::string("UTF-16") : std::string(name);
    // Made now, so that an unknown name fails before anything is read.
    mConverter.reset();
    // `mConverter` stays null for little-endian UTF-16, which `ReadPiece` puts together itself.
    // `Rewind` makes the converter anew before any text is decoded.
    if (!IsUtf16LittleEndianName(mEncoding))
        mConverter = std::make_unique<StreamConverter>(ConverterNameFor(mEncoding).c_str());
}

// Only opens the file. `Rewind` must follow, since it finds the start of the text and resets the
// position and buffers that an earlier file may have left.
void ImporterText_Lexer::Open(const smart_ptr<I_Location>& location) {
    if (mFile && mFile->get_IsOpen()) mFile->Close();
    mFile = CreateFileA(location.get());
    mFile->Open();
}

void ImporterText_Lexer::Rewind() {
    // Five bytes, so that the longest mark, UTF-7's with its closing "-", is passed whole.
    char head[5] = {};
    const u32 read = mFile->Read(head, 0, static_cast<u32>(std::min<u64>(mFile->get_Length(), sizeof head)));
    i32 markLength = 0;
    TextStatus status = kTextOK;
    // The detector is a function pointer that may be null; then no mark is looked for and the
    // encoding that was set applies from byte 0.
    const char* detected = pku_detectUnicodeSignature != nullptr
                               ? pku_detectUnicodeSignature(head, static_cast<i32>(read), &markLength, &status)
                               : nullptr;
    if (detected == nullptr) markLength = 0;
    // A fresh converter state for the text after the mark.
    const std::string name = detected != nullptr ? std::string(detected) : mEncoding;
    // The old converter may hold half a character from where the last pass stopped, so it is
    // replaced, not used again.
    mConverter.reset();
    if (!IsUtf16LittleEndianName(name)) mConverter = std::make_unique<StreamConverter>(ConverterNameFor(name).c_str());
    mFilePos = static_cast<u64>(markLength);
    mFileEnded = false;
    mCarry.clear();
    mText.clear();
    mPos = 0;
    ReadPiece();
}

bool ImporterText_Lexer::ReadPiece() {
    const size_t before = mText.size();
    // A piece can decode to nothing, such as a single byte of UTF-16, so reading goes on until the
    // text grows or the file ends.
    while (!mFileEnded && mText.size() == before) {
        const u64 length = mFile->get_Length();
        const u32 count = static_cast<u32>(std::min<u64>(length > mFilePos ? length - mFilePos : 0, kPieceBytes));
        mBytes.resize(count);
        const u32 read = count != 0 ? mFile->Read(mBytes.data(), mFilePos, count) : 0;
        mBytes.resize(read);
        mFilePos += read;
        // Only an empty read counts as the end. A file of 5000 bytes is read as 4096, 904 and 0
        // bytes, and the last call lets the converter finish what it still holds.
        const bool last = read == 0;
        if (mConverter) {
            mConverter->ToUnicode(mBytes, last, mText);
        } else {
            // Bytes left from the piece before come first. Three bytes give one unit and leave the
            // third in `mCarry` for the next piece.
            mCarry += mBytes;
            const size_t units = mCarry.size() / 2;
            const size_t at = mText.size();
            mText.resize(at + units);
            // The low byte comes first, so 61 00 becomes 0x0061. The casts to unsigned char keep
            // bytes from 0x80 up from being sign-extended into the other half.
            for (size_t i = 0; i < units; ++i)
                mText[at + i] = static_cast<char16_t>(static_cast<unsigned char>(mCarry[2 * i]) |
                                                      static_cast<unsigned char>(mCarry[2 * i + 1]) << 8);
            mCarry.erase(0, units * 2);
            // A lone byte at the end of the file is no character.
            if (last && !mCarry.empty()) {
                mText.push_back(kReplacement);
                mCarry.clear();
            }
        }
        if (last) mFileEnded = true;
    }
    return mText.size() > before;
}

// May move the unscanned text to the front of the buffer, so a caller must index from `mPos` again
// afterwards and keep no older index or reference. When it returns false, the units that are left
// stay in the buffer and can still be scanned.
bool ImporterText_Lexer::Available(size_t count) {
    if (mText.size() - mPos >= count) return true;
    // The scanned text goes; what is left moves to the front, and pieces follow it.
    mText.erase(0, mPos);
    mPos = 0;
    while (mText.size() < count)
        if (!ReadPiece()) return false;
    return true;
}

// Needs at least one unit at `mPos`. An empty delimiter matches nowhere, and the first unit is
// compared before more text is asked for. When the file ends inside a delimiter there is no match:
// with CR LF set, a lone CR at the end is ordinary text.
bool ImporterText_Lexer::DelimiterHere(const std::u16string& delimiter) {
    if (delimiter.empty() || mText[mPos] != delimiter[0]) return false;
    if (!Available(delimiter.size())) return false;
    return std::u16string_view(mText).substr(mPos, delimiter.size()) == delimiter;
}

// A value is returned with its delimiter still unread; the next call starts with `mIsValue` false,
// meets the same delimiter and returns that. With "," set, the file a,b gives kValue "a",
// kFieldDelimiter, then kEndOfFile with "b" pending, so callers must look at the token at the end
// of the file too.
ImporterText_Lexer::Kind ImporterText_Lexer::NextToken() {
    mToken.clear();
    mIsValue = false;
    bool inQuotes = false;
    for (;;) {
        if (mPos == mText.size() && !Available(1)) return kEndOfFile;
        const char16_t c = mText[mPos];
        if (c == u'"') {
            if (inQuotes) {
                // When the file ends right after this quote, `Available` is false and the quote
                // counts as the closing one.
                if (Available(2) && mText[mPos + 1] == u'"') {
                    mToken += u'"';
                    mPos += 2;
                } else {
                    inQuotes = false;
                    ++mPos;
                }
            } else if (mToken.empty()) {
                inQuotes = true;
                // Set at the opening quote, so that "" is a value although no character is ever
                // added to the token.
                mIsValue = true;
                ++mPos;
            } else {
                mToken += c;
                ++mPos;
            }
            continue;
        }
        if (inQuotes) {
            if (c == u'\\' && Available(2) && mText[mPos + 1] == u'"') {
                mToken += u'"';
                mPos += 2;
            } else {
                mToken += c;
                ++mPos;
            }
            continue;
        }
        if (DelimiterHere(mFieldDelimiter)) {
            if (mIsValue) return kValue;
            mPos += mFieldDelimiter.size();
            return kFieldDelimiter;
        }
        if (DelimiterHere(mRecordDelimiter)) {
            if (mIsValue) return kValue;
            mPos += mRecordDelimiter.size();
            return kRecordDelimiter;
        }
        mToken += c;
        mIsValue = true;
        ++mPos;
    }
}

// ---------------------------------------------------------------- Importer_Text

Importer_Text::Importer_Text(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& location,
                             const smart_ptr<const I_PropertyContainer>& options)
    : mTable(table), mLocation(location) {
    CheckOptionNames(options);
    mFieldDelimiter = OptionText(options, "FieldDelimiter", u"");
    mRecordDelimiter = OptionText(options, "RecordDelimiter", u"");
    CheckDelimiters(mFieldDelimiter, mRecordDelimiter);
    mHeader = OptionFlag(options, "HasColumnHeader", false);
    // With a header, the first line is scanned like any other but nothing is stored from it;
    // `EndLine` then switches record mode on.
    mRecordMode = !mHeader;
    const std::u16string encoding = OptionText(options, "Encoding", u"UTF-16");

    if (!mLocation) throw xInternalError(err::kNullArgument, "Importer_Text");
    // The encoding comes before `Open`, so an unknown name fails without the file being opened.
    mLexer.SetEncoding(String(encoding.c_str()).toUTF8());
    mLexer.Open(mLocation);
    mLexer.Rewind();
    // The delimiters may be set after `Rewind`, because that only decodes text and does not yet
    // cut it.
    mLexer.SetFieldDelimiter(mFieldDelimiter);
    mLexer.SetRecordDelimiter(mRecordDelimiter);

    if (!mTable) return;
    const u16 count = mTable->get_FieldCount();
    mColumns.resize(count);
    for (u16 i = 0; i < count; ++i) {
        Column& column = mColumns[i];
        // Fields are numbered from 1, columns from 0.
        column.field = mTable->get_Field(static_cast<u16>(i + 1));
        if (!column.field) throw xInternalError(err::kNullArgument, "Importer_Text");
        const VALUE_TYPE type = column.field->get_Type();
        if (column.field->get_IsMethod()) {
            column.form = Form::kCalculated;
            // The line's value is read into a clone, which leaves the field's own value to its
            // computation; `CheckCalculatedValues` compares the two later.
            column.given = column.field->get_Value()->Clone(false);
            mCalculated.push_back(i);
            continue;
        }
        if (type == kTypeBLOB || type == kTypePicture) {
            // The value object of a BLOB names only a segment: the data goes in as a whole.
            column.blob = query_interface<I_FldBlob>(column.field).get();
            // A field without the BLOB interface falls through and is handled through its value
            // object.
            if (column.blob != nullptr) {
                column.form = Form::kBlob;
                continue;
            }
        }
        column.value = column.field->get_ValueForChange(kKeepOldValue);
        if (IsTextType(type)) column.form = Form::kText;
        if (type == kTypeFixedBinary || type == kTypeVarBinary) column.form = Form::kBinary;
        // `mRequired` holds plain pointers; the `field` references in `mColumns` keep them valid.
        if (!column.field->get_Nullable() && !column.field->get_IsMethod() && !column.field->get_DefaultValue())
            mRequired.push_back(column.field.get());
    }
}

void Importer_Text::Analyse() {
    mColumnCount = 0;
    mLexer.Rewind();
    bool content = false;
    for (;;) {
        switch (mLexer.NextToken()) {
            case ImporterText_Lexer::kValue:
                content = true;
                break;
            case ImporterText_Lexer::kFieldDelimiter:
                content = true;
                ++mColumnCount;
                break;
            case ImporterText_Lexer::kRecordDelimiter:
                ++mColumnCount;
                mLexer.Rewind();
                return;
            default:
                // The last value arrives with kEndOfFile, not as kValue, hence the look at the
                // pending token: with a record delimiter set, a file holding just abc has one
                // column.
                if (!mRecordDelimiter.empty() && (content || mLexer.get_TokenIsValue())) ++mColumnCount;
                mLexer.Rewind();
                return;
        }
    }
}

bool Importer_Text::ImportRecord() {
    mTable->SetBlank(kChangeWithoutOldValue);
    // Must follow `SetBlank`, which would otherwise undo the NULLs.
    for (I_Field* field : mRequired) field->put_IsNull(true, kChangeWithoutOldValue);
    for (const u16 at : mCalculated) mColumns[at].givenOnLine = false;
    u32 column = 0;
    bool content = false;
    for (;;) {
        switch (mLexer.NextToken()) {
            case ImporterText_Lexer::kValue:
                SetColumnValue(column);
                content = true;
                break;
            case ImporterText_Lexer::kFieldDelimiter:
                content = true;
                // Gives up in the middle of the line: `EndLine` is not reached, so no record is
                // added and no line is counted.
                if (++column >= kMaxColumns) return false;
                break;
            case ImporterText_Lexer::kRecordDelimiter:
                EndLine();
                return true;
            case ImporterText_Lexer::kEndOfFile: {
                const bool pending = mLexer.get_TokenIsValue();
                // Without a record delimiter the whole file is one line, which counts as a record
                // only when it holds a field delimiter.
                if (column > 0 || (!mRecordDelimiter.empty() && (content || pending))) {
                    if (pending) SetColumnValue(column);
                    EndLine();
                }
                // False says that the file has ended, not that nothing was added: the last line
                // may just have become a record.
                return false;
            }
            default:
                return false;
        }
    }
}

void Importer_Text::EndLine() {
    if (mRecordMode) {
        if (!mLineRefused) AddRecordLogged();
        // Cleared only after `AddRecordLogged`, which may set it itself; cleared earlier, the
        // refusal would carry over and drop the next line.
        mLineRefused = false;
        ++mDataLines;
    } else {
        mRecordMode = true;
    }
    // Raised last, because the messages written while the line is handled use `mLineCount` as its
    // number.
    ++mLineCount;
}

void Importer_Text::SetColumnValue(u32 column) {
    // Drops the header line's values and columns beyond the table's last field.
    if (!mRecordMode || column >= mColumns.size()) return;
    Column& target = mColumns[column];
    if (!target.value && target.blob == nullptr && target.form != Form::kCalculated) return;
    const std::u16string_view text = mLexer.get_Token();
    // The remaining values of a refused line are still tried, so further bad ones are logged as
    // well.
    try {
        StoreValue(target, text);
    } catch (const xException& e) {
        RefuseValue(e, column);
    }
}

void Importer_Text::RefuseValue(const xException& failure, u32 column) {
    mMessage.clear();
    AppendNumber(mMessage, mLineCount);
    mMessage += u". COLUMN: ";
    AppendNumber(mMessage, column);
    mMessage += u". Reason: ";
    mMessage += failure.get_ErrorString().view();
    LogWarning("Value was not imported. LINE", mMessage.c_str(), true);
    Refuse(failure, column);
}

void Importer_Text::StoreValue(Column& column, std::u16string_view text) {
    switch (column.form) {
        case Form::kBlob: {
            if (text.empty()) return;
            const std::vector<u8> data = DataFromHexString(text);
            column.blob->WriteData(data.data(), static_cast<u32>(data.size()));
            return;
        }
        case Form::kText:
            // No test for empty text here: a quoted empty value is a real value for a text field.
            PutTextOfFile(*column.value, text);
            return;
        case Form::kValue:
            // A quoted empty value is no value for a number, a date or a binary.
            if (text.empty()) return;
            PutColumnTextOfFile(*column.value, text);
            return;
        case Form::kBinary:
            if (text.empty()) return;
            PutTextOfFile(*column.value, text);
            return;
        case Form::kCalculated:
            if (text.empty()) return;
            PutColumnTextOfFile(*column.given, text);
            column.givenOnLine = true;
            return;
    }
}

void Importer_Text::AddRecordLogged() {
    RecID rec = 0;
    try {
        rec = mTable->AddRecord();
    } catch (const xException& e) {
        mMessage.clear();
        AppendNumber(mMessage, mLineCount);
        mMessage += u". Reason: ";
        mMessage += e.get_ErrorString().view();
        LogWarning("Exception catched during import of the record at line", mMessage.c_str(), true);
        Refuse(e, std::nullopt);
    }
    // `rec` is still 0 when `AddRecord` threw; there is then no record to check.
    if (rec != 0) CheckCalculatedValues(rec);
}

// A file's value for a calculated or AUTOINCREMENT column is taken when the column computes the
// same one for the new record, as a table's own export gives it; any other would be lost, and
// takes the record back.
void Importer_Text::CheckCalculatedValues(RecID rec) {
    for (const u16 at : mCalculated) {
        const Column& column = mColumns[at];
        if (!column.givenOnLine) continue;
        const smart_ptr<I_Value> computed = column.field->get_Value();
        // A field that yields no computed value counts as a mismatch.
        if (computed && column.given->Compare(*computed, kCompareExact) == 0) continue;
        mTable->DeleteRecord(rec);
        RefuseValue(
            xFieldError(column.field->get_AutoInc() ? err::kIdentityFieldNotWritable : err::kMethodFieldNotWritable,
                        column.field->get_Name()),
            at);
        // The record is gone after the first mismatch, so the other columns need no check.
        return;
    }
}

void Importer_Text::Refuse(const xException& failure, std::optional<u32> column) {
    // Counts a line once, however many of its values fail. Only the file's first refusal keeps its
    // code and text.
    if (mLineRefused) return;
    mLineRefused = true;
    if (++mRefusedLines > 1) return;
    mFirstRefusedCode = failure.get_ErrorCode();
    mFirstRefusal = u"line ";
    AppendNumber(mFirstRefusal, mLineCount + 1);
    if (column) {
        mFirstRefusal += u", column ";
        AppendNumber(mFirstRefusal, *column + 1);
    }
    mFirstRefusal += u": ";
    mFirstRefusal += failure.get_ErrorString().view();
}

void Importer_Text::ThrowRefusals() const {
    if (mRefusedLines == 0) return;
    std::u16string message;
    AppendNumber(message, mRefusedLines);
    message += mRefusedLines == 1 ? u" line of the file was not imported" : u" lines of the file were not imported";
    message += u"; the first, at ";
    message += mFirstRefusal;
    throw xWordedError(mFirstRefusedCode, std::move(message));
}

}  // namespace kor
