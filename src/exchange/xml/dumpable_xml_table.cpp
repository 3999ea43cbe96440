/*
 * Writes a table as XML, its description and then its records, and reads the same elements back
 * through the static parser callbacks. On reading, a start element sets the current id, text is
 * gathered under it, and the end element applies what was gathered: a value is matched to a slot,
 * cleaned and put into the field, and the end of "Record" adds the record. In a whole-database
 * load, PrepareRecordLoad must run before the records, so that dumped RecIDs go to temporary
 * fields and foreign keys are not checked yet. Once the pointers are translated,
 * EndDeferredPointerChecks lifts that hold and can verify the result.
 */
#include "exchange/xml/dumpable_xml_table.h"

#include "database/copy/tmp_link_fields.h"
#include "exchange/xml/dumper_xml.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kor/blob.h"
#include "kor/exceptions.h"
#include "kor/link.h"
#include "kshared/sets/bit_set.h"
#include "kshared/text/text_services.h"
#include "kshared/values/hex_text.h"
#include "kshared/values/value.h"
#include "links/values/link_on_values.h"

namespace kor {

namespace {

// Element ids of the table level.
enum : i32 {
    kBaseObjectDesc = 1,
    kBaseObjectData = 2,
    kFieldCount = 3,
    kFieldDesc = 4,
    kRecord = 6,
    kValue = 7,
    kLocaleInfo = 8,
    // The ids from here to kNumericCollation form one run, and CharacterData tests the range to
    // decide whose text it keeps. An id added for another text setting has to fall inside it, and
    // the containers have to stay outside.
    kLocaleName = 9,
    kStrength = 10,
    kCaseFirst = 11,
    kCaseLevel = 12,
    kIOEncoding = 13,
    kStorageEncoding = 14,
    kFrenchCollation = 15,
    kAlternateHandling = 16,
    kNormalizationMode = 17,
    kHiraganaQuaternaryMode = 18,
    kNumericCollation = 19,
};

// "RecordCount" and "CollationAttributes" are written but have no entry, because reading takes
// nothing from them. The collation attributes are recognised by their own names, whatever element
// surrounds them.
const ElementRecognizer RecogniseTableElement{
    {"BaseObjectDesc", kBaseObjectDesc},
    {"BaseObjectData", kBaseObjectData},
    {"FieldCount", kFieldCount},
    {"FieldDesc", kFieldDesc},
    {"Record", kRecord},
    {"f", kValue},
    {"LocaleInfo", kLocaleInfo},
    {"LocaleName", kLocaleName},
    {"Strength", kStrength},
    {"CaseFirst", kCaseFirst},
    {"CaseLevel", kCaseLevel},
    {"IOEncoding", kIOEncoding},
    {"StorageEncoding", kStorageEncoding},
    {"FrenchCollation", kFrenchCollation},
    {"AlternateHandling", kAlternateHandling},
    {"NormalizationMode", kNormalizationMode},
    {"HiraganaQuaternaryMode", kHiraganaQuaternaryMode},
    {"NumericCollation", kNumericCollation},
};

// The collation attributes by ICU's attribute number, which is their index here.
constexpr const char* kCollationAttributes[] = {
    "FrenchCollation", "AlternateHandling",      "CaseFirst",        "CaseLevel", "NormalizationMode",
    "Strength",        "HiraganaQuaternaryMode", "NumericCollation",
};
// Has to equal the number of names above: WriteLocaleInfo uses one index for both the name and the
// attribute number.
constexpr i32 kCollationAttributeCount = 8;

// The attribute number of a collation element, or -1.
i32 CollationAttributeOf(i32 id) noexcept {
    // The reverse of kCollationAttributes; the two must agree or a setting comes back as another
    // one. "Strength", for example, stands at index 5 there, and its id 10 gives 5 here. The -1
    // lets the default branch of OnEnd pass over ids that are no attribute.
    switch (id) {
        case kFrenchCollation:
            return 0;
        case kAlternateHandling:
            return 1;
        case kCaseFirst:
            return 2;
        case kCaseLevel:
            return 3;
        case kNormalizationMode:
            return 4;
        case kStrength:
            return 5;
        case kHiraganaQuaternaryMode:
            return 6;
        case kNumericCollation:
            return 7;
        default:
            return -1;
    }
}

bool IsBlank(char16_t c) noexcept { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The result is a view into the caller's text, not a copy, so it lasts as long as that buffer is
// unchanged. A text of blanks alone gives an empty view.
std::u16string_view TrimLeft(std::u16string_view text) noexcept {
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    return text.substr(start);
}

std::u16string_view TrimRight(std::u16string_view text) noexcept {
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return text.substr(0, end);
}

int HexDigit(char16_t c) noexcept {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Appends `text` to `out` with the references the writer made inside CDATA turned back into
// their characters: "&amp;", "&lt;", "&gt;" and "&#xHH;". Anything else stays as it is.
void AppendDecoded(std::u16string_view text, std::u16string& out) {
    // One pass, and what has been decoded is not looked at again: "&amp;lt;" becomes "&lt;" and
    // not "<". Decoding twice would change text that really contained a reference.
    for (size_t i = 0; i < text.size();) {
        const std::u16string_view rest = text.substr(i);
        if (rest[0] != u'&') {
            const size_t amp = rest.find(u'&');
            const size_t run = amp == std::u16string_view::npos ? rest.size() : amp;
            out.append(rest.substr(0, run));
            i += run;
        } else if (rest.size() >= 6 && rest.starts_with(u"&#x") && HexDigit(rest[3]) >= 0 && HexDigit(rest[4]) >= 0 &&
                   rest[5] == u';') {
            // Exactly two digits are taken: "&#x1F;" gives 1 * 16 + 15 = 31 and uses up six
            // characters. "&#x20AC;" has no semicolon at index 5, so it is copied as it stands.
            out.push_back(char16_t(HexDigit(rest[3]) * 16 + HexDigit(rest[4])));
            i += 6;
        } else if (rest.starts_with(u"&amp;")) {
            out.push_back(u'&');
            i += 5;
        } else if (rest.starts_with(u"&lt;")) {
            out.push_back(u'<');
            i += 4;
        } else if (rest.starts_with(u"&gt;")) {
            out.push_back(u'>');
            i += 4;
        } else {
            // An ampersand that starts no known reference is kept, and the step of one lets the
            // next turn copy what follows as a plain run.
            out.push_back(u'&');
            ++i;
        }
    }
}

// A RecID of the dump into a temporary field; 0 names no record and is kept as NULL.
void PutRecordNumber(I_FieldEx& field, std::u16string_view text) {
    const smart_ptr<I_Value> value = field.get_ValueForChange(kChangeWithoutOldValue);
    value->put_String(text.data(), text.data() + text.size());
    // The test is on the parsed number, so "0" and "000" both end as NULL. It matters later:
    // CheckIdentityPointers takes every temporary pointer that is not NULL for one that must have
    // found its key, and a stored 0 would be reported as a missing record.
    if (value->get_ULLong() == 0) value->put_IsNull(true);
}

// The link on values behind `link` whose pointers `table` holds, or null.
Link_On_Values_Base* PointerSideOf(const smart_ptr<I_Link>& link, const I_TableEx& table) {
    if (!link || link->get_LinkType() != kLinkOnValues) return nullptr;
    // A link is listed by both of its tables, so the pointer side is told by comparing the right
    // table with this one. A table that merely holds the keys gets null here and leaves the link
    // alone.
    if (link->get_Table(kRightSide).get() != static_cast<const I_Table*>(&table)) return nullptr;
    return dynamic_cast<Link_On_Values_Base*>(link.get());
}

// The key field of a foreign key on one pair whose key is an identity field, or null: its
// pointers hold the key records' RecIDs, which a load renumbers.
smart_ptr<I_Field> IdentityKeyOf(const Link_On_Values_Base& link) {
    // A key on several pairs is not translated through temporary fields. For it the null sends
    // EndDeferredPointerChecks to the link's ordinary check of stored pointers.
    if (link.get_FieldCount() != 1) return nullptr;
    smart_ptr<I_Field> key = link.get_KeyField(1);
    return key && key->get_AutoInc() ? key : nullptr;
}

// A walk over every record raises the table's mark, and lowers it however the walk ends.
class RecordWalk {
public:
    explicit RecordWalk(I_TableEx& table) : mTable(table) { mTable.put_Mark(true); }
    ~RecordWalk() { mTable.put_Mark(false); }
    // A copy would lower the mark when it is destroyed, while the walk of the first object is
    // still going on.
    RecordWalk(const RecordWalk&) = delete;
    RecordWalk& operator=(const RecordWalk&) = delete;

private:
    I_TableEx& mTable;
};

}  // namespace

Dumpable_XML_Table::Dumpable_XML_Table(const smart_ptr<I_TableEx>& table, PendingObjectPtrTargets* pending)
    : mTable(table), mPending(pending) {
    // A borrowed pointer into the object that mTable keeps alive. It is null for a table without
    // locale settings, hence the tests before each use.
    mLocale = dynamic_cast<I_Localizable*>(mTable.get());
    // This slot has no field of its own: its values go to mTmpKey, and FindSlot hands it out only
    // when that field exists.
    mRecordIdSlot.kind = ESlotKind::kRecordID;
}

Dumpable_XML_Table::~Dumpable_XML_Table() = default;

// ---------------------------------------------------------------------------------------------
// Writing

void Dumpable_XML_Table::WriteDescription(const smart_ptr<I_Dumper>& dumper) {
    if (!TakeDumper(dumper) || !mTable) return;
    ElementScope description(mDumper, "BaseObjectDesc", "Name", mTable->get_Name().view());
    // Scopes end in reverse order, so the indentation is taken back before the element is closed.
    // Swapping the two declarations would misplace the closing tag.
    IndentScope indent(dumper);
    const u16 count = mTable->get_FieldCount();
    WriteElement("FieldCount", u32(count));
    WriteLocaleInfo(dumper);
    for (u16 i = 1; i <= count; ++i) {
        const smart_ptr<Dumpable_XML_Field> field = make_counted<Dumpable_XML_Field>(mTable->get_Field(i));
        field->WriteDescription(dumper);
    }
}

void Dumpable_XML_Table::WriteLocaleInfo(const smart_ptr<I_Dumper>& dumper) {
    // Only settings the table has itself are written, here and in each test below. Writing an
    // inherited one would turn it into the table's own setting on loading.
    if (mLocale == nullptr || !mLocale->get_HasOwnSettings()) return;
    // Its children stand at its own level; only the collation attributes are one deeper.
    ElementScope info(mDumper, "LocaleInfo");
    if (mLocale->get_HasOwnLocale()) WriteElement("LocaleName", mLocale->get_LocaleName());
    if (mLocale->get_HasOwnCollationAttributes()) {
        ElementScope attributes(mDumper, "CollationAttributes");
        IndentScope indent(dumper);
        for (i32 a = 0; a < kCollationAttributeCount; ++a)
            if (mLocale->get_IsCollationAttributeOwn(a))
                WriteElement(kCollationAttributes[a], u32(mLocale->get_CollationAttribute(a)));
    }
    if (mLocale->get_HasOwnIOEncoding()) WriteElement("IOEncoding", mLocale->get_IOEncoding());
    if (mLocale->get_HasOwnStorageEncoding()) WriteElement("StorageEncoding", mLocale->get_StorageEncoding());
}

void Dumpable_XML_Table::WriteData(const smart_ptr<I_Dumper>& dumper) {
    if (!TakeDumper(dumper) || !mTable) return;
    ElementScope data(mDumper, "BaseObjectData", "Name", mTable->get_Name().view());
    IndentScope indent(dumper);
    WriteElement("RecordCount", mTable->get_RecordCount());
    // One writer for each stored field, made once for the whole walk.
    std::vector<smart_ptr<Dumpable_XML_Field>> writers;
    for (u16 i = 1, count = mTable->get_FieldCount(); i <= count; ++i) {
        const smart_ptr<I_Field> field = mTable->get_Field(i);
        // A calculated field has no stored value to dump, and a load refuses a value that is not
        // empty for one; see SetFieldValue.
        if (!field || field->get_IsMethod()) continue;
        smart_ptr<Dumpable_XML_Field> writer = make_counted<Dumpable_XML_Field>(field);
        // A field whose writer cannot be prepared is left out of every record, so the test is made
        // once and not per record.
        if (writer->Prepare(dumper)) writers.push_back(std::move(writer));
    }
    WriteRecords(writers, dumper);
}

void Dumpable_XML_Table::WriteRecords(const std::vector<smart_ptr<Dumpable_XML_Field>>& writers,
                                      const smart_ptr<I_Dumper>& dumper) {
    RecordWalk walk(*mTable);
    Dumper_XML& out = *mDumper;
    // The walk moves the table's current record, and the writers take their values from there.
    // They run in field order, which the forward search of FindSlot counts on when the dump is
    // read.
    for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord()) {
        ElementScope record(mDumper, "Record");
        IndentScope indent(dumper);
        out.WriteIndent();
        out.WriteText("<f n=\"RecID\">");
        // The RecID at the time of the dump. Loaded records may get other numbers, so this one is
        // what the dumped pointers and link pairs are matched with.
        out.WriteNumber(u32(mTable->get_RecID()));
        out.WriteText("</f>");
        out.WriteLineEnds(1);
        out.FlushText();
        for (const smart_ptr<Dumpable_XML_Field>& writer : writers) writer->WriteValue();
    }
}

// ---------------------------------------------------------------------------------------------
// Preparing a whole-database load

void Dumpable_XML_Table::PrepareRecordLoad() {
    if (!mTable) return;
    // The dumped RecIDs of the new records go here. Without this field FindSlot drops the "RecID"
    // values, and nothing could be translated afterwards.
    mTmpKey = GetOrCreateTmpKeyField(smart_ptr<I_Table>(mTable.get()));
    for (u16 i = 1; i <= mTable->get_LinkCount(); ++i) {
        const smart_ptr<I_Link> link = mTable->get_Link(i);
        if (!link) continue;
        if (link->get_LinkType() == kLinkObjectPtr) {
            const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(link);
            const smart_ptr<I_FldObjectPtr> pointer = query_interface<I_FldObjectPtr>(link);
            // The link stands in the lists of both its tables; this table serves its own fields.
            if (!field || !pointer || field->get_Table().get() != static_cast<I_Table*>(mTable.get())) continue;
            // A pointer that has its partner already is left as it is, so a second call does no
            // harm. One without a target gets none, and unless it has a partner by the time the
            // slots are made, MakeSlots skips its values.
            if (!pointer->get_Target() || field->get_TmpPartner().get_IsSet()) continue;
            if (const smart_ptr<I_FieldEx> tmpPtr = MakeTmpFieldsForObjectPtr(field))
                field->put_TmpPartner(TmpPartner::Field(tmpPtr.get()));
        } else if (Link_On_Values_Base* values = PointerSideOf(link, *mTable)) {
            // The records of a dump come in any order: a pointer may come before its key.
            values->put_HoldPointerChecks(true);
            // The pointers of such a key hold RecIDs of the dump. If the key record dumped as 12
            // is loaded as 30, a pointer of 12 must not reach the pointer field: it waits in a
            // temporary field, tied to the temporary key of the key's table. That key field is
            // made here if the table has none yet.
            const smart_ptr<I_Field> key = IdentityKeyOf(*values);
            const smart_ptr<I_FieldEx> ptr = key ? query_interface<I_FieldEx>(values->get_PtrField(1)) : nullptr;
            if (!ptr || ptr->get_TmpPartner().get_IsSet()) continue;
            if (const smart_ptr<I_FieldEx> tmpPtr = CreateTmpPtrField(ptr, GetOrCreateTmpKeyField(key->get_Table())))
                ptr->put_TmpPartner(TmpPartner::Field(tmpPtr.get()));
        }
    }
    // The partners decide the kind of a slot. Slots made before this point would put a dumped
    // RecID straight into the pointer field.
    mSlotsMade = false;
}

namespace {

// A foreign key onto an identity key: its calculated key has no index to check against, and a
// dumped pointer that found no key record is still NULL in the pointer field while its
// temporary pointer field holds the dumped RecID.
void CheckIdentityPointers(const Link_On_Values_Base& values, const I_Field& key) {
    const smart_ptr<I_FieldEx> ptr = query_interface<I_FieldEx>(values.get_PtrField(1));
    I_FieldEx* tmpPtr = ptr ? ptr->get_TmpPartner().get_Field() : nullptr;
    // Without a temporary pointer field there are no dumped RecIDs to compare with, so nothing is
    // checked.
    if (tmpPtr == nullptr) return;
    const smart_ptr<BitSet> dumped = tmpPtr->FindNotNulls(nullptr);
    if (!dumped) return;
    // Both sets hold the numbers of this table's records. With dumped pointers in records 1, 2 and
    // 5 and translated ones in 1 and 5, record 2 is left over and is reported. If no set of
    // translated pointers comes back, every dumped pointer counts as unresolved.
    if (const smart_ptr<BitSet> found = ptr->FindNotNulls(nullptr)) dumped->Difference(*found);
    // Record numbers start at 1, so 0 means that nothing is left. The first record found ends the
    // check with the exception; further ones are not named.
    if (const RecID rec = dumped->FindNext_1_Bit(1)) {
        String record;
        record.addUInt(rec);
        throw xLinkError(err::kPointerWithoutKey, ptr->get_Name(), record, key.get_Name());
    }
}

}  // namespace

void EndDeferredPointerChecks(const smart_ptr<I_TableEx>& table, bool verify) {
    if (!table) return;
    // The hold is lifted from all links before the first check. A check may throw, and links not
    // yet reached would otherwise stay without pointer checks.
    std::vector<smart_ptr<I_Link>> held;
    for (u16 i = 1; i <= table->get_LinkCount(); ++i) {
        const smart_ptr<I_Link> link = table->get_Link(i);
        Link_On_Values_Base* values = PointerSideOf(link, *table);
        if (values == nullptr || !values->get_HoldPointerChecks()) continue;
        values->put_HoldPointerChecks(false);
        held.push_back(link);
    }
    if (!verify) return;
    for (const smart_ptr<I_Link>& link : held) {
        // The cast to a reference cannot fail: PointerSideOf made the same cast before the link
        // was put in the list.
        const auto& values = dynamic_cast<const Link_On_Values_Base&>(*link);
        if (const smart_ptr<I_Field> key = IdentityKeyOf(values))
            CheckIdentityPointers(values, *key);
        else
            values.CheckStoredPointers();
    }
}

// Looks at identity keys alone and neither reads nor changes the hold on the links. It has to run
// after the translation, while the temporary pointer fields are still attached as partners.
void CheckTranslatedPointers(const smart_ptr<I_TableEx>& table) {
    if (!table) return;
    for (u16 i = 1; i <= table->get_LinkCount(); ++i) {
        const smart_ptr<I_Link> link = table->get_Link(i);
        if (const Link_On_Values_Base* values = PointerSideOf(link, *table))
            if (const smart_ptr<I_Field> key = IdentityKeyOf(*values)) CheckIdentityPointers(*values, *key);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

void Dumpable_XML_Table::GetHandlers(StartElementCallback& start, EndElementCallback& end,
                                     CharacterDataCallback& text) {
    start = &StartElement;
    end = &EndElement;
    text = &CharacterData;
}

void Dumpable_XML_Table::StartElement(void* userData, const UChar* name, const UChar** attributes) {
    auto* self = static_cast<Dumpable_XML_Table*>(userData);
    self->mCurrent = RecogniseTableElement(name);
    // OnStart comes after mCurrent is set because "FieldDesc" resets it when it hands the parser
    // over to another handler.
    self->OnStart(self->mCurrent, attributes);
}

void Dumpable_XML_Table::OnStart(i32 id, const UChar** attributes) {
    if (!mTable) return;
    switch (id) {
        case kFieldDesc: {
            const UChar* name = RequireAttributeAt(attributes, 0, "FieldDesc");
            auto* field = new Dumpable_XML_Field(mTable, name, mPending);
            // The reference for the time the object serves as handler; OnEnd gives back the one
            // held for this class in the same way.
            field->AddRef();
            // The description can change the table's fields, and slots hold borrowed field
            // pointers, so they are made anew before the next record or value.
            mSlotsMade = false;
            mCurrent = kNoElement;
            mDumper->PushHandler(field);
            break;
        }
        case kRecord:
            if (!mSlotsMade) MakeSlots();
            // Starts from a blank record, so that a field without an "f" element does not keep the
            // value of the record before.
            mTable->SetBlank(kKeepOldValue);
            mNextSlot = 0;
            break;
        case kValue:
            if (!mSlotsMade) MakeSlots();
            // An unknown name gives null. Its text is still collected, but it is dropped at the
            // end element and the load goes on.
            mSlot = FindSlot(RequireAttributeAt(attributes, 0, "f"));
            mValue.clear();
            mCDataBegin = std::u16string::npos;
            mCDataEnd = 0;
            break;
        default:
            break;
    }
}

void Dumpable_XML_Table::CharacterData(void* userData, const UChar* text, int length) {
    auto* self = static_cast<Dumpable_XML_Table*>(userData);
    // The parser may deliver one text in several pieces, so both branches append. White space
    // between elements arrives while no element is current and is ignored.
    const i32 id = self->mCurrent;
    if (id == kValue)
        self->CollectValueText(text, length);
    else if (id >= kLocaleName && id <= kNumericCollation)
        CollectText(self->mText, text, length);
}

void Dumpable_XML_Table::CollectValueText(const UChar* text, int length) {
    if (mDumper->get_InCData()) {
        // Marks where CDATA begins in mValue; each further piece moves the end. A line break,
        // CDATA "ab" and another line break give begin 1 and end 3 in a text of 4. Several
        // sections count as one range, with anything between them.
        if (mCDataBegin == std::u16string::npos) mCDataBegin = mValue.size();
        mValue.append(text, size_t(length));
        mCDataEnd = mValue.size();
    } else {
        mValue.append(text, size_t(length));
    }
}

void Dumpable_XML_Table::EndElement(void* userData, const UChar* name) {
    auto* self = static_cast<Dumpable_XML_Table*>(userData);
    // For an element without children the id is still that of its start. After a child has ended
    // it is kNoElement, so "Record" after its last "f" is recognised by name.
    const i32 id = self->mCurrent != kNoElement ? self->mCurrent : RecogniseTableElement(name);
    // False means that the object has been destroyed, so no member may be touched after it.
    if (!self->OnEnd(id)) return;
    self->mCurrent = kNoElement;
    self->mText.clear();
}

bool Dumpable_XML_Table::OnEnd(i32 id) {
    switch (id) {
        case kBaseObjectDesc:
        case kBaseObjectData:
            // Stands before the release because mDumper is a member and the release may destroy
            // this object.
            mDumper->PopHandler();
            // The reference of the push; it may be the last one.
            if (Release() == 0) return false;
            break;
        case kRecord:
            if (mTable) mTable->AddRecord();
            break;
        case kValue:
            if (mSlot != nullptr) SetFieldValue(*mSlot);
            // The slot points into mSlots, which MakeSlots may rebuild; it must not outlive its
            // value.
            mSlot = nullptr;
            mValue.clear();
            break;
        case kLocaleName:
            if (mLocale) mLocale->put_LocaleName(mText);
            break;
        case kIOEncoding:
            if (mLocale) mLocale->put_IOEncoding(mText);
            break;
        case kStorageEncoding:
            if (mLocale) mLocale->put_StorageEncoding(mText);
            break;
        default:
            // Written unsigned; a value of -1 comes back as 4294967295, and reads back as -1.
            if (const i32 attribute = CollationAttributeOf(id); attribute >= 0 && mLocale)
                mLocale->put_CollationAttribute(attribute, i32(mText.parseLLong()));
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Values of a record

void Dumpable_XML_Table::MakeSlots() {
    mSlots.clear();
    mSlotByName.clear();
    const u16 count = mTable->get_FieldCount();
    mSlots.reserve(count);
    for (u16 p = 1; p <= count; ++p) {
        const smart_ptr<I_FieldEx> field = mTable->get_FieldEx(p);
        Slot slot;
        // Borrowed, like the blob pointer below: the table keeps the field alive, and a change to
        // its fields calls for new slots.
        slot.field = field.get();
        const VALUE_TYPE type = field->get_Type();
        if (field->get_TempVolume()) {
            slot.kind = ESlotKind::kSkip;
        } else if (field->get_IsMethod()) {
            slot.kind = ESlotKind::kCalculated;
        } else if (field->get_TmpPartner().get_Field() != nullptr) {
            // Tested before the ObjectPtr type: with a partner the dumped RecID is kept there,
            // without one it is skipped. Plain fields of a foreign key onto an identity key come
            // this way too.
            slot.kind = ESlotKind::kPartner;
        } else if (type == kTypeObjectPtr) {
            slot.kind = ESlotKind::kSkip;
        } else if (type == kTypeBLOB || type == kTypePicture) {
            slot.blob = query_interface<I_FldBlob>(field).get();
            slot.kind = slot.blob != nullptr ? ESlotKind::kData : ESlotKind::kSkip;
        } else {
            slot.kind = ESlotKind::kValue;
        }
        // The index is the field position less one: the field at position 3 has slot 2.
        mSlotByName.emplace(field->get_Name().toU16(), mSlots.size());
        mSlots.push_back(slot);
    }
    mNextSlot = 0;
    mSlotsMade = true;
}

const Dumpable_XML_Table::Slot* Dumpable_XML_Table::FindSlot(const UChar* name) {
    const std::u16string_view wanted(name);
    // The values of a record come in field order, so the next slot is nearly always the one.
    for (size_t i = mNextSlot; i < mSlots.size(); ++i) {
        if (mSlots[i].field->get_Name().view() != wanted) {
            // With mNextSlot at 2, slots 2 to 6 are compared before the search gives up. Up to
            // four left-out fields therefore cost no lookup by name.
            if (i - mNextSlot >= 4) break;
            continue;
        }
        mNextSlot = i + 1;
        return &mSlots[i];
    }
    if (wanted == u"RecID") return mTmpKey ? &mRecordIdSlot : nullptr;
    if (const auto found = mSlotByName.find(std::u16string(wanted)); found != mSlotByName.end()) {
        // A value out of order moves the expected place behind itself, so the values that follow
        // it are again found by the short search.
        mNextSlot = found->second + 1;
        return &mSlots[found->second];
    }
    // Names are matched in any letter case, as the table finds its fields.
    const smart_ptr<I_Field> field = mTable->get_Field(String(name));
    if (!field) return nullptr;
    if (field->get_Type() == kTypeRecID) return mTmpKey ? &mRecordIdSlot : nullptr;
    for (size_t i = 0; i < mSlots.size(); ++i)
        if (static_cast<I_Field*>(mSlots[i].field) == field.get()) return &mSlots[i];
    return nullptr;
}

std::u16string_view Dumpable_XML_Table::ValueText() {
    // The result is a view into mValue or mDecoded and is good until either changes. Without CDATA
    // the blanks at both ends are layout and are cut.
    if (mCDataBegin == std::u16string::npos) return TrimRight(TrimLeft(mValue));
    const std::u16string_view all(mValue);
    mDecoded.clear();
    mDecoded.append(TrimLeft(all.substr(0, mCDataBegin)));
    // The CDATA part keeps its blanks; outside it, only the outer ends are trimmed. A line break,
    // CDATA " a&lt;b " and another line break give " a<b " with both spaces.
    AppendDecoded(all.substr(mCDataBegin, mCDataEnd - mCDataBegin), mDecoded);
    mDecoded.append(TrimRight(all.substr(mCDataEnd)));
    return mDecoded;
}

void Dumpable_XML_Table::SetFieldValue(const Slot& slot) {
    switch (slot.kind) {
        case ESlotKind::kSkip:
            return;
        case ESlotKind::kCalculated:
            // The field computes its value, and INSERT refuses one for it with the same codes.
            if (ValueText().empty()) return;
            throw xFieldError(
                slot.field->get_AutoInc() ? kor::err::kIdentityFieldNotWritable : kor::err::kMethodFieldNotWritable,
                slot.field->get_Name());
        case ESlotKind::kRecordID:
            PutRecordNumber(*mTmpKey, ValueText());
            return;
        case ESlotKind::kPartner:
            // The pointer field itself stays NULL until the translation, and CheckIdentityPointers
            // relies on that to find pointers without a key.
            PutRecordNumber(*slot.field->get_TmpPartner().get_Field(), ValueText());
            return;
        case ESlotKind::kData:
            // White space between the digits is skipped: the data stands on a line of its own.
            DataFromHexString(mValue, mBytes);
            // mBytes is a member so that its memory can serve one value after another; its content
            // belongs to the value just converted.
            slot.blob->WriteData(mBytes.data(), u32(mBytes.size()));
            return;
        case ESlotKind::kValue: {
            PutTextOfFile(*slot.field->get_ValueForChange(kChangeWithoutOldValue), ValueText());
            return;
        }
    }
}

}  // namespace kor
