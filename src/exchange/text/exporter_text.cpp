/*
 * Writes table records as delimited text. The constructor settles everything that can be refused
 * in advance, namely options, encoding and delimiters, and decides for each column whether it is
 * quoted, written from BLOB data or written plain. Each record is then assembled as UTF-16 in one
 * reused line buffer, and `WriteLine` sends it through the converter or straight to the stream.
 * `EndExport` must come last, because the converter may hold bytes back until then.
 */
#include "exchange/text/exporter_text.h"

#include <bit>

#include "exchange/xml/file_signature.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/base/string.h"
#include "kshared/io/file_errors.h"
#include "kshared/values/hex_text.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

bool IsTextType(VALUE_TYPE type) noexcept { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }
bool IsBlobType(VALUE_TYPE type) noexcept { return type == kTypeBLOB || type == kTypePicture; }

}  // namespace

Exporter_Text::Exporter_Text(const smart_ptr<I_Table>& table, const smart_ptr<I_FileIterator>& stream,
                             const smart_ptr<const I_PropertyContainer>& options)
    : mStream(stream), mTable(table) {
    // Names are checked before values are read, so a misspelt option is reported instead of its
    // default being used.
    CheckOptionNames(options);
    // The member's present value is passed as the fallback, so an absent option leaves the default
    // delimiter in place.
    mFieldDelimiter = OptionText(options, "FieldDelimiter", mFieldDelimiter);
    mRecordDelimiter = OptionText(options, "RecordDelimiter", mRecordDelimiter);
    mEncoding = String(OptionText(options, "Encoding", u"").c_str()).toUTF8();
    mHeader = OptionFlag(options, "HasColumnHeader", false);
    // The converter is made here, so that an unknown encoding fails before the file is made. A
    // character the encoding lacks refuses the export: its substitute would import as another text.
    if (!mEncoding.empty() && !IsUtf16LittleEndianName(mEncoding))
        mConverter = std::make_unique<StreamConverter>(ConverterNameFor(mEncoding).c_str(),
                                                       StreamConverter::EUnmappable::kRefused);

    CheckDelimiters(mFieldDelimiter, mRecordDelimiter);
    const u16 count = mTable->get_FieldCount();
    // An import takes a file without record delimiters for one line, and a line without field
    // delimiters for one column: such a file would not give its records back.
    if (mRecordDelimiter.empty() || (mFieldDelimiter.empty() && count > 1))
        throw xFeatureError(err::kFeatureNotSupported,
                            String("an export with an empty record delimiter, or with an empty field delimiter for "
                                   "more than one column; delimiters that are not empty work"));
    mColumns.resize(count);
    for (u16 i = 0; i < count; ++i) {
        Column& column = mColumns[i];
        // Fields are numbered from 1, the columns here from 0.
        column.field = mTable->get_Field(static_cast<u16>(i + 1));
        if (!column.field) throw xInternalError(err::kNullArgument, "Exporter_Text");
        // Kept as a plain pointer and read again for each record, so the code relies on the field
        // to keep the same value object throughout the export.
        column.value = column.field->get_Value().get();
        // The type of the value object decides; the field's own type serves when there is no such
        // object.
        const VALUE_TYPE type = column.value != nullptr ? column.value->get_Type() : column.field->get_Type();
        if (IsTextType(type)) {
            column.form = Form::kQuoted;
        } else if (IsBlobType(column.field->get_Type())) {
            // The value object of a BLOB names only the first segment of its data.
            column.blob = query_interface<I_FldBlob>(column.field).get();
            if (column.blob != nullptr) column.form = Form::kBlob;
        }
    }
}

void Exporter_Text::BeginExport() {
    // The signature belongs ahead of all text, so this comes before the header test and is done
    // without a header too.
    GetFileSignatureForEncoding(String(mEncoding.c_str()), mStream);
    if (!mHeader) return;
    mLine.clear();
    for (const Column& column : mColumns) {
        // Column names are quoted whatever they hold, so a delimiter inside a name does not split
        // it.
        AppendQuoted(column.field->get_Name().view());
        mLine += mFieldDelimiter;
    }
    // Each column adds a delimiter after itself and the last one is cut off here: "a,b," becomes
    // "a,b". Without columns nothing was added, and the subtraction would wrap below zero.
    if (!mColumns.empty()) mLine.resize(mLine.size() - mFieldDelimiter.size());
    mLine += mRecordDelimiter;
    WriteLine();
}

void Exporter_Text::ExportRecord() {
    mLine.clear();
    for (const Column& column : mColumns) {
        AppendValue(column);
        mLine += mFieldDelimiter;
    }
    if (!mColumns.empty()) mLine.resize(mLine.size() - mFieldDelimiter.size());
    mLine += mRecordDelimiter;
    WriteLine();
}

void Exporter_Text::EndExport() {
    if (!mConverter) return;
    mBytes.clear();
    // The empty text with the flag set tells the converter that the input has ended, which makes
    // it give out what it still holds.
    mConverter->FromUnicode(std::u16string_view(), true, mBytes);
    if (!mBytes.empty()) mStream->Write(mBytes.data(), static_cast<u32>(mBytes.size()));
}

void Exporter_Text::AppendValue(const Column& column) {
    if (column.form == Form::kBlob) {
        const u32 size = column.blob->get_DataSize();
        // A null BLOB and one of zero length both leave the field empty.
        if (column.field->get_IsNull() || size == 0) return;
        mData.resize(size);
        column.blob->ReadData(mData.data(), size);
        AppendHex(mData.data(), size, mLine);
        return;
    }
    const I_Value* value = column.value;
    // Null leaves the field empty without quotes, while an empty text in a quoted column is
    // written as two quotes, so the two differ in the file.
    if (value == nullptr || value->get_IsNull()) return;
    // One more character than the text has, for the terminator. The text's length is then taken
    // from the end pointer that `get_String` returns, not from the buffer's size.
    mText.resize(value->get_StringLength() + 1);
    const UChar* end = value->get_String(mText.data(), static_cast<i32>(mText.size()));
    const std::u16string_view text(mText.data(), static_cast<size_t>(end - mText.data()));
    if (column.form == Form::kQuoted || NeedsQuotes(text))
        AppendQuoted(text);
    else
        mLine += text;
}

bool Exporter_Text::NeedsQuotes(std::u16string_view text) const {
    // A plain value that starts with a quote would be read as a quoted one. A quote further in
    // needs nothing.
    if (!text.empty() && text.front() == u'"') return true;
    // With a comma as field delimiter, 12,5 needs quotes. Empty delimiters are left out because a
    // search for an empty text succeeds at once and would quote each value.
    return (!mFieldDelimiter.empty() && text.find(mFieldDelimiter) != std::u16string_view::npos) ||
           (!mRecordDelimiter.empty() && text.find(mRecordDelimiter) != std::u16string_view::npos);
}

void Exporter_Text::AppendQuoted(std::u16string_view text) {
    // A backslash before the closing quote would escape it: the backslashes that end the text
    // go after the quote, where the importer takes them as they are.
    size_t body = text.size();
    while (body > 0 && text[body - 1] == u'\\') --body;
    mLine += u'"';
    for (size_t i = 0; i < body; ++i) {
        if (text[i] == u'"') mLine += u'\\';
        mLine += text[i];
    }
    mLine += u'"';
    mLine.append(text.substr(body));
}

void Exporter_Text::WriteLine() {
    if (mConverter) {
        mBytes.clear();
        // The flag is false because more lines follow: the converter keeps its state from one line
        // to the next and may give no bytes for this one.
        mConverter->FromUnicode(mLine, false, mBytes);
        if (!mBytes.empty()) mStream->Write(mBytes.data(), static_cast<u32>(mBytes.size()));
        return;
    }
    // Without a converter the output is UTF-16 with the low byte first, which on a little-endian
    // machine is how the line already lies in memory.
    if constexpr (std::endian::native == std::endian::little) {
        mStream->Write(mLine.data(), static_cast<u32>(mLine.size() * sizeof(char16_t)));
    } else {
        mBytes.resize(mLine.size() * 2);
        for (size_t i = 0; i < mLine.size(); ++i) {
            // Elsewhere the bytes are set one by one: 0x20AC goes out as AC, then 20.
            mBytes[2 * i] = static_cast<char>(mLine[i] & 0xFF);
            mBytes[2 * i + 1] = static_cast<char>(mLine[i] >> 8);
        }
        mStream->Write(mBytes.data(), static_cast<u32>(mBytes.size()));
    }
}

}  // namespace kor
