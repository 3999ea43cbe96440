/*
 * Writes a field's definition and its record values as XML, and makes the field again from its
 * definition. A handler for writing is built on an existing field, a handler for reading on a
 * table and a field name. While reading, the parser callbacks gather the text of one element at a
 * time, OnEnd turns it into a member, and the end of "FieldDesc" adds the field to the table, pops
 * the handler and releases it. An ObjectPtr field whose target table is not there yet is parked in
 * PendingObjectPtrTargets until Apply runs.
 */
#include "exchange/xml/dumpable_xml_field.h"

#include "exchange/xml/dumper_xml.h"
#include "index/styles/index_style.h"
#include "kor/blob.h"
#include "kor/constraint.h"
#include "kor/database.h"
#include "kor/fld_string.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/text/xml_escape.h"
#include "kshared/values/hex_text.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

// Element ids of the field level.
enum : i32 {
    // These numbers stay in memory and never reach the dump, but their order counts:
    // IsValueElement tests ranges of them, so a new id has to be placed with those ranges in mind.
    kType = 1,
    kIndexed = 2,
    kUnique = 3,
    kNullable = 4,
    kMaxLength = 5,
    kCompressed = 6,
    kMethod = 7,
    kIndexByWords = 8,
    kTarget = 9,
    kDeletionControl = 10,
    kSegmentSize = 11,
    kFieldDesc = 12,
    kIndexStyleName = 13,
    kLocaleInfo = 14,
    // 15 to 20 name a field's own locale settings, which a description never carries: they are
    // known, so that their text is taken, and then left alone.
    kLocaleName = 15,
    kStorageEncoding = 20,
    kAutoIncrement = 21,
};

// The names must match those that WriteDescription puts out. The bare numbers 16 to 19 fill the
// gap between kLocaleName and kStorageEncoding.
const ElementRecognizer RecogniseFieldElement{
    {"Type", kType},
    {"Indexed", kIndexed},
    {"Unique", kUnique},
    {"Nullable", kNullable},
    {"MaxLength", kMaxLength},
    {"Compressed", kCompressed},
    {"Method", kMethod},
    {"IndexByWords", kIndexByWords},
    {"Target", kTarget},
    {"DeletionControl", kDeletionControl},
    {"SegmentSize", kSegmentSize},
    {"FieldDesc", kFieldDesc},
    {"IndexStyleName", kIndexStyleName},
    {"LocaleInfo", kLocaleInfo},
    {"LocaleName", kLocaleName},
    {"Strength", 16},
    {"CaseFirst", 17},
    {"CaseLevel", 18},
    {"IOEncoding", 19},
    {"StorageEncoding", kStorageEncoding},
    {"AutoIncrement", kAutoIncrement},
};

// True for 1 to 11, 13 and 15 to 21. The two ids left out, 12 and 14, are containers, whose own
// text is just the layout between their children.
bool IsValueElement(i32 id) noexcept {
    return (id >= kType && id <= kSegmentSize) || id == kIndexStyleName || (id >= kLocaleName && id <= kAutoIncrement);
}

// The flag bit an element sets when its number is not 0.
u32 FlagOf(i32 id) noexcept {
    switch (id) {
        case kNullable:
            return kFieldNullable;
        case kIndexed:
            return kFieldIndexed;
        case kUnique:
            return kFieldUnique;
        case kIndexByWords:
            return kFieldByWords;
        case kCompressed:
            return kFieldCompressed;
        case kAutoIncrement:
            return kFieldAutoInc;
        // 0 tells OnEnd that the element is no flag and that its text is to be handled by the
        // switch there.
        default:
            return 0;
    }
}

// CreateFieldFromDescription lists the same four types when it adds Prop_MaxLen; the two lists
// have to stay in step, or a length is written and not read back.
bool HasMaxLength(VALUE_TYPE type) noexcept {
    return type == kTypeString || type == kTypeVarChar || type == kTypeFixedBinary || type == kTypeVarBinary;
}

// Text counts here although it is stored in segments like a BLOB: its values are written as
// characters, not as hexadecimal digits.
bool IsText(VALUE_TYPE type) noexcept { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }

smart_ptr<I_Unknown> AsUnknown(const smart_ptr<I_Table>& table) {
    return smart_ptr<I_Unknown>(static_cast<I_Unknown*>(table.get()));
}

// The text of a value into `out`, with no string object made.
void ReadValueText(const I_Value& value, std::u16string& out) {
    // The extra unit is room for a terminator during the call: a text of 5 units gets a buffer of
    // 6, and the second resize cuts it back to where get_String stopped.
    const u32 length = value.get_StringLength();
    out.resize(size_t{length} + 1);
    const UChar* end = value.get_String(out.data(), i32(length + 1));
    out.resize(size_t(end - out.data()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ObjectPtr targets that come later in the dump

void PendingObjectPtrTargets::Add(const smart_ptr<I_FieldEx>& field, String targetName, EOnDeletion rule) {
    if (field) mPending.push_back({field, std::move(targetName), rule});
}

// The list is swapped out before any field is touched, so a second call finds nothing to do.
// Entries that are skipped below are not put back.
void PendingObjectPtrTargets::Apply(I_DatabaseEx& database) {
    std::vector<Pending> pending;
    pending.swap(mPending);
    for (const Pending& each : pending) {
        const smart_ptr<I_Table> target = database.get_Table(each.target);
        const smart_ptr<I_FldObjectPtr> pointer = query_interface<I_FldObjectPtr>(each.field);
        if (!target || !pointer) continue;
        pointer->put_Target(target);
        pointer->put_OnDeletion(each.rule);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

Dumpable_XML_Field::Dumpable_XML_Field(const smart_ptr<I_Field>& field) : mField(field) {
    if (!mField) return;
    mType = mField->get_Type();
    // mBlob takes no reference of its own and relies on mField, which the handler holds. It stays
    // null for a Text field, and WriteValue uses that to choose between digits and text.
    if (mType == kTypeBLOB || mType == kTypePicture) mBlob = query_interface<I_FldBlob>(mField).get();
    mStartTag = u"<f n=\"";
    // The name stands in an attribute and must be encoded. Building the tag once spares that work
    // for each record.
    AppendXmlEncoded(mStartTag, mField->get_Name().view(), true);
    mStartTag += u"\">";
}

Dumpable_XML_Field::Dumpable_XML_Field(const smart_ptr<I_TableEx>& table, const UChar* name,
                                       PendingObjectPtrTargets* pending)
    : mTable(table), mPending(pending), mName(name) {}

Dumpable_XML_Field::~Dumpable_XML_Field() = default;

void Dumpable_XML_Field::WriteDescription(const smart_ptr<I_Dumper>& dumper) {
    if (!TakeDumper(dumper) || !mField) return;
    const I_Field& field = *mField;
    ElementScope description(mDumper, "FieldDesc", "Name", field.get_Name().view());
    IndentScope indent(dumper);
    // By the field's type code: the RecID and OID fields hold their numbers in values of other
    // types, whose names would come back as those types.
    WriteElement("Type", TypeCodeName(mType));
    // The index the engine keeps for itself is no part of the field's definition.
    WriteElement("Indexed", u32(field.get_Indexed() && !HasOnlyEngineIndex(field)));
    WriteElement("Unique", u32(field.get_Unique()));
    WriteElement("Nullable", u32(field.get_Nullable()));
    if (const smart_ptr<I_FldString> text = query_interface<I_FldString>(mField))
        WriteElement("IndexByWords", u32(text->get_IndexByWords()));
    // Kept in a variable because two elements need it, "Compressed" here and "SegmentSize" further
    // down, after the maximum length.
    const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(mField);
    if (blob) WriteElement("Compressed", u32(blob->get_Compressed()));
    if (const smart_ptr<I_FldObjectPtr> pointer = query_interface<I_FldObjectPtr>(mField)) {
        const smart_ptr<I_Table> target = pointer->get_Target();
        // A pointer without a target still writes this element, with an empty name; the reader
        // does not queue such a field for a later target.
        WriteElement("Target", target ? target->get_Name() : String());
        WriteElement("DeletionControl", i32(pointer->get_OnDeletion()));
    }
    if (HasMaxLength(mType)) WriteElement("MaxLength", field.get_MaxLength());
    if (blob) WriteElement("SegmentSize", blob->get_SegmentSize());
    if (field.get_IsMethod()) WriteElement("Method", field.get_MethodText());
    // An identity field can write both "Method" and this element. On reading, the flag wins and
    // the formula is dropped.
    if (field.get_AutoInc()) WriteElement("AutoIncrement", u32(1));
    if (const smart_ptr<I_IndexStyle> style = field.get_IndexStyle())
        if (!style->get_IsTemporary()) WriteElement("IndexStyleName", style->get_Name());
}

void Dumpable_XML_Field::WriteData(const smart_ptr<I_Dumper>& dumper) {
    if (TakeDumper(dumper) && mField) WriteValue();
}

// Needs a field and a dumper that was taken before; it checks neither, because it runs for each
// field of each record.
void Dumpable_XML_Field::WriteValue() {
    if (mField->get_IsNull()) return;
    Dumper_XML& out = *mDumper;
    out.WriteIndent();
    out.WriteText(mStartTag);
    if (mBlob != nullptr) {
        // The data as a run of digits on a line of its own; the value object holds only where
        // the data lies.
        const u32 size = mBlob->get_DataSize();
        // The buffer serves one record after another. Each byte becomes two digits, so 3 bytes
        // give 6; data of size 0 that is not NULL still gets its element, without digits.
        mBytes.resize(size);
        if (size != 0) mBlob->ReadData(mBytes.data(), size);
        mScratch.clear();
        AppendHex(mBytes.data(), size, mScratch);
        out.WriteLineEnds(1);
        out.WriteText(mScratch);
        out.WriteIndent();
    } else {
        // Binary values answer their bytes as hexadecimal digits; every other class its text.
        ReadValueText(*mField->get_Value(), mScratch);
        // An XML parser does not expand entities inside CDATA, so whoever reads these texts has to
        // undo the escaping itself.
        if (IsText(mType)) {
            out.WriteText("<![CDATA[");
            out.WriteEscapedText(mScratch);
            out.WriteText("]]>");
        } else {
            out.WriteEscapedText(mScratch);
        }
    }
    out.WriteText("</f>");
    out.WriteLineEnds(1);
    out.FlushText();
}

// ---------------------------------------------------------------------------------------------
// Reading

void Dumpable_XML_Field::GetHandlers(StartElementCallback& start, EndElementCallback& end,
                                     CharacterDataCallback& text) {
    start = &StartElement;
    end = &EndElement;
    text = &CharacterData;
}

// The attributes are not needed: the field's name came through the constructor.
void Dumpable_XML_Field::StartElement(void* userData, const UChar* name, const UChar**) {
    static_cast<Dumpable_XML_Field*>(userData)->mCurrent = RecogniseFieldElement(name);
}

void Dumpable_XML_Field::CharacterData(void* userData, const UChar* text, int length) {
    auto* self = static_cast<Dumpable_XML_Field*>(userData);
    // A parser may deliver one text in several pieces, so nothing is interpreted before the
    // element ends. White space between elements arrives while mCurrent is kNoElement and is
    // dropped.
    if (IsValueElement(self->mCurrent)) CollectText(self->mText, text, length);
}

void Dumpable_XML_Field::EndElement(void* userData, const UChar* name) {
    auto* self = static_cast<Dumpable_XML_Field*>(userData);
    // mCurrent is reset at each end, so it is still set for an element without children and empty
    // when a container closes. "MaxLength" thus ends as 5 from mCurrent, while "FieldDesc" ends as
    // 12 from its name.
    const i32 id = self->mCurrent != kNoElement ? self->mCurrent : RecogniseFieldElement(name);
    if (id == kFieldDesc) {
        self->CreateFieldFromDescription();
        // The order matters: Release may destroy this object, so the dumper is used first and
        // nothing is touched afterwards.
        self->mDumper->PopHandler();
        self->Release();
        return;
    }
    self->OnEnd(id);
    self->mCurrent = kNoElement;
    self->mText.clear();
}

void Dumpable_XML_Field::OnEnd(i32 id) {
    // A number other than 0 sets the bit and 0 leaves it alone. The bits start clear and are never
    // cleared, so flag elements may come in any order.
    if (const u32 flag = FlagOf(id)) {
        if (mText.parseUInt() != 0) mFlags |= flag;
        return;
    }
    switch (id) {
        case kType:
            // The locale is fixed so that a type name means the same whatever language the loading
            // machine uses.
            mTypeCode = String2TypeCode(mText.view(), "en_US");
            break;
        case kMaxLength:
            mMaxLength = u32(mText.parseInt());
            break;
        case kMethod:
            mMethod = mText;
            break;
        case kTarget:
            mTargetName = mText;
            break;
        case kDeletionControl:
            mDeletionControl = u32(mText.parseInt());
            break;
        case kSegmentSize:
            mSegmentSize = mText.parseUInt();
            break;
        case kIndexStyleName:
            mIndexStyleName = mText;
            break;
        default:
            break;
    }
}

void Dumpable_XML_Field::CreateFieldFromDescription() {
    // A field that already bears this name keeps its definition, and get_Field then answers null.
    if (!mTable || mTable->get_Field(mName)) return;
    const VALUE_TYPE type = VALUE_TYPE(mTypeCode);
    const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    bool waitsForTarget = false;
    switch (type) {
        case kTypeString:
        case kTypeVarChar:
        case kTypeFixedBinary:
        case kTypeVarBinary:
            properties->Add(new Prop_MaxLen(mMaxLength));
            break;
        case kTypeBLOB:
        case kTypeText:
        case kTypePicture:
            properties->Add(new Prop_SegmentSize(mSegmentSize));
            break;
        // A target that exists already goes in as a property together with its deletion control.
        // Otherwise the field is still made below, without a target, and queued if there is a list
        // to take it and a name to look for.
        case kTypeObjectPtr: {
            const smart_ptr<I_Database> database = mTable->get_Database();
            const smart_ptr<I_Table> target = database ? database->get_Table(mTargetName) : nullptr;
            if (target) {
                properties->Add(new Prop_Target(AsUnknown(target)));
                properties->Add(new Prop_OnDeletion(EOnDeletion(mDeletionControl)));
            } else {
                waitsForTarget = mPending != nullptr && !mTargetName.isEmpty();
            }
            break;
        }
        default:
            break;
    }
    // An identity field computes its RecID itself and takes no formula of its own.
    if (!mMethod.isEmpty() && (mFlags & kFieldAutoInc) == 0) properties->Add(new Prop_MethodSql(mMethod));
    mMethod = String();
    // Runs at the end of "FieldDesc", when all elements have been read, so type, flags and
    // properties go in with a single call.
    mField = mTable->AddField(mName, type, u16(mFlags), properties);
    if (!mField) return;
    if (waitsForTarget) mPending->Add(query_interface<I_FieldEx>(mField), mTargetName, EOnDeletion(mDeletionControl));
    // The style is set on the finished field, so this has to follow AddField. A name the database
    // does not know leaves the field as AddField made it.
    if (!mIndexStyleName.isEmpty()) {
        const smart_ptr<I_Table> table = mField->get_Table();
        const smart_ptr<I_Database> database = table ? table->get_Database() : nullptr;
        if (const smart_ptr<I_IndexStyle> style = database ? database->get_IndexStyle(mIndexStyleName) : nullptr) {
            mField->put_IndexStyle(style);
            mIndexStyleName = String();
        }
    }
}

}  // namespace kor
