/*
 * Writes the definition of a link and the record pairs of a binary link as XML, and reads both
 * back. In a description the elements "Key", "Ptr", "Left" and "Right" set mBranch, which decides
 * where the table, field and type elements inside them go; the end of "LinkDesc" then creates the
 * link, or adapts the one an ObjectPtr field already has. LoadedLinkNames keeps names free for
 * links still to come. Pairs carry the RecIDs of the dump, so PrepareLinkDataLoad has to run
 * before the first "pair", for AddLinkedPair to translate them into the records of the loaded
 * tables.
 */
#include "exchange/xml/dumpable_xml_link.h"

#include <string>

#include "database/copy/tmp_link_fields.h"
#include "exchange/xml/dumper_xml.h"
#include "frame/error_codes.h"
#include "frame/names/unique_names.h"
#include "kshared/base/exception.h"
#include "kshared/props/link_properties.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

enum LinkElement : i32 {
    kLinkDesc = 1,
    kKind = 2,
    kOnUpdate = 4,
    kOnDelete = 5,
    kKey = 6,
    kPtr = 7,
    kTable = 8,
    kField = 9,
    kLeft = 10,
    kRight = 11,
    kType = 12,
    kPair = 13,
    kBinaryLinkData = 14,
    kOwner = 15,
};

// The names must match the ones written below, including the lower-case "pair".
const ElementRecognizer RecogniseLinkElement{
    {"LinkDesc", kLinkDesc},
    {"Kind", kKind},
    {"OnUpdate", kOnUpdate},
    {"OnDelete", kOnDelete},
    {"Key", kKey},
    {"Ptr", kPtr},
    {"Table", kTable},
    {"Field", kField},
    {"Left", kLeft},
    {"Right", kRight},
    {"Type", kType},
    {"pair", kPair},
    {"BinaryLinkData", kBinaryLinkData},
    {"Owner", kOwner},
};

// The ids that answer false are containers or, like "pair", carry their content in attributes;
// text inside them is layout and is not gathered.
constexpr bool IsValueElement(i32 id) {
    switch (id) {
        case kKind:
        case kOnUpdate:
        case kOnDelete:
        case kTable:
        case kField:
        case kType:
        case kOwner:
            return true;
        default:
            return false;
    }
}

// What "Owner" says of a binary link whose owner is not its left table.
constexpr i32 kOwnerNone = 0;
// WriteDescription never puts this value out, since a link owned by its left table gets no "Owner"
// element. When it is read, the owner that CreateLink set is kept.
constexpr i32 kOwnerLeft = 1;
constexpr i32 kOwnerRight = 2;

// A RecID of a "pair" attribute: its leading decimal digits. A number past 32 bits names no
// record.
RecID ParseRecID(const UChar* text) {
    while (*text == u' ' || *text == u'\t' || *text == u'\n' || *text == u'\r') ++text;
    // The limit is tested after each digit, so the 64-bit sum cannot overflow. "4294967295" still
    // passes, "4294967296" gives kNoRecord, "12x" gives 12, and a text without leading digits
    // gives 0.
    u64 value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + u64(*text - u'0');
        if (value > 0xFFFFFFFFu) return kNoRecord;
    }
    return RecID(value);
}

smart_ptr<I_Unknown> AsUnknown(const smart_ptr<I_Table>& table) { return smart_ptr<I_Unknown>(table.get()); }
smart_ptr<I_Unknown> AsUnknown(const smart_ptr<I_Field>& field) { return smart_ptr<I_Unknown>(field.get()); }

}  // namespace

// ---------------------------------------------------------------- LoadedLinkNames

void LoadedLinkNames::Free(I_Database& database, const String& name) {
    // Makes a name available for a link about to take it. An ObjectPtr link is made along with its
    // field, before its own description is read, so until then it may sit on a name that the dump
    // gives to another link. Such a link is moved to a unique name built from its id. Links
    // already claimed, and links of other kinds, keep their names.
    const smart_ptr<I_Link> holder = database.get_Link(name);
    if (!holder || mClaimed.count(holder.get()) != 0 || holder->get_LinkType() != kLinkObjectPtr) return;
    holder->put_Name(MakeUniqueLinkName(database, i32(holder->get_LinkID())));
}

// ---------------------------------------------------------------- Dumpable_XML_Link

Dumpable_XML_Link::Dumpable_XML_Link(const smart_ptr<I_Link>& link)
    : mLink(link),
      mLeftTable(link ? link->get_Table(kLeftSide) : nullptr),
      mRightTable(link ? link->get_Table(kRightSide) : nullptr) {}

// The tables and the link itself stay null until the description has been read; the name given
// here is the one the link will get.
Dumpable_XML_Link::Dumpable_XML_Link(const smart_ptr<I_Database>& database, const String& name, LoadedLinkNames* names)
    : mDatabase(query_interface<I_DatabaseEx>(database)), mNames(names), mName(name) {}

Dumpable_XML_Link::~Dumpable_XML_Link() = default;

// ---- writing

void Dumpable_XML_Link::WriteBranch(const char* branch, const smart_ptr<I_Table>& table, const FieldList* fields,
                                    i32 type) {
    ElementScope scope(mDumper, branch);
    IndentScope indent{smart_ptr<I_Dumper>(mDumper)};
    // The table has to come before its fields, because the reader looks each field name up in the
    // table it has just resolved for the branch.
    WriteElement("Table", table ? table->get_Name() : String());
    if (fields != nullptr)
        for (const smart_ptr<I_Field>& field : *fields) WriteElement("Field", field ? field->get_Name() : String());
    else
        WriteElement("Type", type);
}

void Dumpable_XML_Link::WriteDescription(const smart_ptr<I_Dumper>& dumper) {
    if (!mLink || !TakeDumper(dumper)) return;
    const ELinkType type = mLink->get_LinkType();
    ElementScope scope(mDumper, "LinkDesc", "Name", mLink->get_Name().view());
    IndentScope indent(dumper);
    WriteElement("Kind", i32(type));
    // The reader has no id for this element and passes over it; it uses the name given to its
    // constructor.
    WriteElement("Name", mLink->get_Name());
    WriteElement("OnDelete", i32(mLink->get_OnDelete()));
    WriteElement("OnUpdate", i32(mLink->get_OnUpdate()));
    switch (type) {
        case kLinkOnValues:
            if (const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(mLink)) {
                FieldList keys(values->get_FieldCount());
                FieldList ptrs(values->get_FieldCount());
                // Field pairs are numbered from 1, and the two lists are filled in step: position
                // n of the keys belongs to position n of the pointers. The table of each branch is
                // taken from its first field.
                for (u16 pair = 1; pair <= values->get_FieldCount(); ++pair) {
                    keys.AddItem(values->get_KeyField(pair));
                    ptrs.AddItem(values->get_PtrField(pair));
                }
                WriteBranch("Key", keys.get_IsEmpty() ? nullptr : keys.get_Item(1)->get_Table(), &keys, 0);
                WriteBranch("Ptr", ptrs.get_IsEmpty() ? nullptr : ptrs.get_Item(1)->get_Table(), &ptrs, 0);
            }
            break;
        case kLinkBinary:
            if (const smart_ptr<I_Link2> sides = query_interface<I_Link2>(mLink)) {
                WriteBranch("Left", mLeftTable, nullptr, i32(sides->get_LeftType()));
                WriteBranch("Right", mRightTable, nullptr, i32(sides->get_RightType()));
                const smart_ptr<I_Table> owner = mLink->get_LinkOwner();
                // An owner that is the right table writes 2, and no owner writes 0. In a link from
                // a table to itself both sides are the same table, which counts as the left one
                // here, so nothing is written.
                if (owner.get() != mLeftTable.get())
                    WriteElement("Owner", owner && owner.get() == mRightTable.get() ? kOwnerRight : kOwnerNone);
            }
            break;
        case kLinkObjectPtr:
            // An ObjectPtr link and its pointer field are two faces of one object, so the field is
            // reached by a query on the link. One "Ptr" branch is enough, as the target table is
            // part of the field's own description.
            if (const smart_ptr<I_Field> field = query_interface<I_Field>(mLink)) {
                FieldList one(1);
                one.AddItem(field);
                WriteBranch("Ptr", field->get_Table(), &one, 0);
            }
            break;
    }
}

void Dumpable_XML_Link::WriteData(const smart_ptr<I_Dumper>& dumper) {
    // Links of other kinds have no pairs to write; their connections lie in the values of the
    // fields.
    if (!mLink || mLink->get_LinkType() != kLinkBinary) return;
    const smart_ptr<I_Link2> sides = query_interface<I_Link2>(mLink);
    if (!sides) return;
    // The left records that have a partner on the right.
    const smart_ptr<BitSet> lefts = sides->FindAllLinkedFromRight();
    // Returning before the scope opens keeps an empty "BinaryLinkData" element out of the dump.
    if (!lefts || lefts->get_IsEmpty() || !TakeDumper(dumper)) return;
    ElementScope scope(mDumper, "BinaryLinkData", "Name", mLink->get_Name().view());
    IndentScope indent(dumper);
    Dumper_XML& out = *mDumper;
    // Walking the left side and asking each record for its partners gives one element per pair: if
    // record 5 is linked to 7 and 9, two lines come out, l="5" r="7" and l="5" r="9".
    lefts->ForEach_1_Bit([&](RecID left) {
        const smart_ptr<ArraySet> rights = sides->FindLinkedFromLeft(left);
        if (!rights) return;
        for (const RecID right : *rights) {
            out.WriteIndent();
            out.WriteText("<pair l=\"");
            out.WriteNumber(u32(left));
            out.WriteText("\" r=\"");
            out.WriteNumber(u32(right));
            out.WriteText("\"/>");
            out.WriteLineEnds(1);
            out.FlushText();
        }
    });
}

// ---- reading

void Dumpable_XML_Link::GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) {
    start = &StartElement;
    end = &EndElement;
    text = &CharacterData;
}

void Dumpable_XML_Link::StartElement(void* userData, const UChar* name, const UChar** attributes) {
    auto& self = *static_cast<Dumpable_XML_Link*>(userData);
    // Opening a child overwrites the id of its container, which is why the branch is remembered
    // separately in mBranch.
    self.mCurrent = RecogniseLinkElement(name);
    switch (self.mCurrent) {
        case kKey:
            self.mBranch = Branch::kKey;
            break;
        case kPtr:
            self.mBranch = Branch::kPtr;
            break;
        case kLeft:
            self.mBranch = Branch::kLeft;
            break;
        case kRight:
            self.mBranch = Branch::kRight;
            break;
        case kPair:
            // The attributes are taken by position, not by name, so the writer must keep "l"
            // before "r". The pair is linked at once, and the end of the element has nothing left
            // to do.
            self.AddLinkedPair(ParseRecID(RequireAttributeAt(attributes, 0, "pair")),
                               ParseRecID(RequireAttributeAt(attributes, 1, "pair")));
            break;
        default:
            break;
    }
}

void Dumpable_XML_Link::CharacterData(void* userData, const UChar* text, int length) {
    auto& self = *static_cast<Dumpable_XML_Link*>(userData);
    if (IsValueElement(self.mCurrent)) CollectText(self.mText, text, length);
}

void Dumpable_XML_Link::EndElement(void* userData, const UChar* name) {
    auto& self = *static_cast<Dumpable_XML_Link*>(userData);
    // At the end of a container mCurrent is empty, because its last child reset it, and the name
    // has to tell which element closes.
    const i32 id = self.mCurrent != kNoElement ? self.mCurrent : RecogniseLinkElement(name);
    self.mCurrent = kNoElement;
    if (id == kLinkDesc || id == kBinaryLinkData) {
        // The description can be applied only now, when kind, rules and both branches are known.
        // The end of "BinaryLinkData" needs no such step, as its pairs were linked one by one.
        if (id == kLinkDesc) self.ApplyDescription();
        // The handler goes with its element; nothing of it may be touched after the release.
        self.mDumper->PopHandler();
        self.Release();
        return;
    }
    self.OnEnd(id);
    self.mText.clear();
}

void Dumpable_XML_Link::OnEnd(i32 id) {
    switch (id) {
        case kKind:
            mType = mText.parseInt();
            break;
        case kOnUpdate:
            mOnUpdate = mText.parseInt();
            break;
        case kOnDelete:
            mOnDelete = mText.parseInt();
            break;
        case kOwner:
            mOwner = mText.parseInt();
            break;
        case kKey:
        case kPtr:
        case kLeft:
        case kRight:
            // Leaving the branch keeps a later "Table" or "Type" element from being credited to
            // it.
            mBranch = Branch::kNone;
            break;
        // The name is looked up at once, so the tables of the link must exist in the database
        // before its description is read.
        case kTable: {
            const smart_ptr<I_Table> table = mDatabase ? mDatabase->get_Table(mText) : nullptr;
            switch (mBranch) {
                case Branch::kKey:
                    mKeyTable = table;
                    break;
                case Branch::kPtr:
                    mPtrTable = table;
                    break;
                case Branch::kLeft:
                    mLeftTable = table;
                    break;
                case Branch::kRight:
                    mRightTable = table;
                    break;
                case Branch::kNone:
                    break;
            }
            break;
        }
        case kField:
            // Fields outside a "Key" branch are looked up in the pointer table; this serves the
            // "Ptr" branch of links on values and of ObjectPtr links alike.
            if (mBranch == Branch::kKey)
                mKeyFields.AddItem(mKeyTable ? mKeyTable->get_Field(mText) : nullptr);
            else
                mPtrFields.AddItem(mPtrTable ? mPtrTable->get_Field(mText) : nullptr);
            break;
        case kType:
            if (mBranch == Branch::kLeft) mLeftType = u16(mText.parseUInt());
            if (mBranch == Branch::kRight) mRightType = u16(mText.parseUInt());
            break;
        default:
            break;
    }
}

void Dumpable_XML_Link::ApplyDescription() {
    // A handler built on an existing link has no database and nothing to apply.
    if (!mDatabase) return;
    const auto onDelete = static_cast<EOnDeletion>(mOnDelete);
    const auto onUpdate = static_cast<EOnUpdate>(mOnUpdate);
    smart_ptr<I_PropertyContainer> properties;
    switch (mType) {
        case kLinkOnValues:
            // A key of one field is passed as the two fields themselves, a key of several fields
            // as two lists in the same order.
            if (mKeyFields.get_Count() == 1 && mPtrFields.get_Count() == 1) {
                properties = Create_ForeignKey_Properties(AsUnknown(mKeyFields.get_Item(1)),
                                                          AsUnknown(mPtrFields.get_Item(1)), onDelete, onUpdate);
            } else {
                // The lists are copied into counted objects of their own, since the members are
                // part of this handler and go with it at the end of the element.
                auto keys = make_counted<FieldList>(mKeyFields.get_Count());
                auto ptrs = make_counted<FieldList>(mPtrFields.get_Count());
                for (const smart_ptr<I_Field>& field : mKeyFields) keys->AddItem(field);
                for (const smart_ptr<I_Field>& field : mPtrFields) ptrs->AddItem(field);
                properties = Create_ForeignKey_Properties(keys, ptrs, onDelete, onUpdate);
            }
            break;
        case kLinkBinary:
            // A binary link keeps no update rule.
            properties = Create_Binary_Link_Properties(AsUnknown(mLeftTable), AsUnknown(mRightTable),
                                                       ELinkCardinality(mLeftType), ELinkCardinality(mRightType),
                                                       onDelete, kStorageDefault);
            break;
        case kLinkObjectPtr: {
            // The field made its link; the description names it and gives it its rules.
            const smart_ptr<I_Link> link =
                query_interface<I_Link>(mPtrFields.get_IsEmpty() ? nullptr : mPtrFields.get_Item(1));
            // Without a pointer field that is also a link there is nothing to adapt, and the
            // description has no effect.
            if (!link) return;
            // If the link already bears the name, differing at most in case, there is no other
            // holder to move away. Freeing it then would rename this very link.
            if (mNames != nullptr && link->get_Name().caseCompare(mName) != 0) mNames->Free(*mDatabase, mName);
            link->put_Name(mName);
            link->put_OnDelete(onDelete);
            link->put_OnUpdate(onUpdate);
            // From here on Free leaves this link alone, so a later description cannot take its
            // name away.
            if (mNames != nullptr) mNames->Claim(link.get());
            mLink = link;
            return;
        }
        default:
            return;
    }
    // The name must be free before CreateLink asks for it, and the new link is claimed afterwards
    // for the same reason as above.
    if (mNames != nullptr) mNames->Free(*mDatabase, mName);
    mLink = mDatabase->CreateLink(mName, ELinkType(mType), properties, false, true);
    if (!mLink) return;
    if (mNames != nullptr) mNames->Claim(mLink.get());
    // The owner is corrected after creation: 2 hands the link to the right table, any other value
    // except 1 leaves it without an owner.
    if (mType == kLinkBinary && mOwner != kOwnerLeft)
        mLink->put_LinkOwner(mOwner == kOwnerRight ? mRightTable : smart_ptr<I_Table>());
}

// ---- pairs

void Dumpable_XML_Link::TmpKeyLookup::Reset(const smart_ptr<I_FieldEx>& tmpKey) {
    // Prepares the search for one side. A table without a temporary key field leaves the lookup
    // unready, which AddLinkedPair reports at the first pair.
    mKey = tmpKey;
    mValue = nullptr;
    if (!mKey) return;
    // Dumped RecIDs are distinct within a table, and old records carry none: an index on the
    // key makes each pair two searches.
    mKey->put_Indexed(true);
    // One value of the key's own type is made here and refilled by Find for each search, so no
    // value object is created per pair.
    mValue = mKey->get_Value()->Clone(false);
}

RecID Dumpable_XML_Link::TmpKeyLookup::Find(RecID former) {
    // kNoRecord, which ParseRecID gives for a number out of range, is passed through without a
    // search.
    if (former == kNoRecord) return kNoRecord;
    mValue->put_IsNull(false);
    mValue->put_ULong(former);
    return mKey->FindFirstValue(mValue, nullptr, false);
}

// Needs both tables, so it must follow the constructor on an existing link or the reading of the
// description. It also has to come after the records, while their temporary key fields are still
// there.
void Dumpable_XML_Link::PrepareLinkDataLoad() {
    mLeftKey.Reset(FindTmpKeyField(mLeftTable));
    mRightKey.Reset(FindTmpKeyField(mRightTable));
}

void Dumpable_XML_Link::AddLinkedPair(RecID left, RecID right) {
    // When the link could not be created, its pairs are passed over without an error.
    if (!mLink) return;
    // The dumped RecIDs of a pair mean something only through the records of both tables, which
    // their data sections brought before the pairs.
    if (!mLeftKey.get_IsReady() || !mRightKey.get_IsReady()) {
        // Names the side whose key is missing; if both are, the left one is reported.
        const std::string text = "a pair of link \"" + mLink->get_Name().toUTF8() +
                                 "\" comes without the records of its " + (mLeftKey.get_IsReady() ? "right" : "left") +
                                 " table";
        throw xXMLParserError(err::kXMLParseFailed, text.c_str());
    }
    // A RecID that no dumped record had becomes 0, which the link refuses.
    mLink->LinkRecords(RecIDPair{mLeftKey.Find(left), mRightKey.Find(right)});
}

}  // namespace kor
