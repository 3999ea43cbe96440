#pragma once

#include <unordered_set>

#include "exchange/xml/dumpable_xml.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/link.h"

namespace kor {

class I_Value;

// The link names of a whole-database load. The ObjectPtr fields of the loaded tables make their
// links under generated names ("Link_" and a number); the dumped name of each comes only with
// its "LinkDesc", which may stand after the table or link whose dumped name the generated one
// happens to equal. Such a link gives way: it takes another generated name, and its own
// "LinkDesc" names it at last. A link that bears its dumped name never gives way.
class LoadedLinkNames {
public:
    // Frees `name` for a table or a link of the dump.
    void Free(I_Database& database, const String& name);
    // `link` bears its dumped name from now on.
    void Claim(const I_Link* link) { mClaimed.insert(link); }

private:
    std::unordered_set<const I_Link*> mClaimed;  // borrowed; compared only
};

// The element handler of one link of a whole-database dump: "LinkDesc", its kind, rules and
// the tables and fields it joins, and "BinaryLinkData", the pairs of a binary link.
//
//   <LinkDesc Name="likes">                <LinkDesc Name="byCode">
//     <Kind>2</Kind>                         <Kind>3</Kind>
//     <Name>likes</Name>                     <Name>byCode</Name>
//     <OnDelete>1</OnDelete>                 <OnDelete>1</OnDelete>
//     <OnUpdate>1</OnUpdate>                 <OnUpdate>2</OnUpdate>
//     <Left><Table>Orders</Table>            <Key><Table>Persons</Table>
//           <Type>0</Type></Left>                 <Field>code</Field></Key>
//     <Right><Table>Persons</Table>          <Ptr><Table>Orders</Table>
//            <Type>0</Type></Right>               <Field>code</Field></Ptr>
//     <Owner>2</Owner>                     </LinkDesc>
//   </LinkDesc>
//
// The link of an ObjectPtr field has kind 0 and a "Ptr" branch only; it exists with its field,
// and its "LinkDesc" gives it its name and rules. A link on several pairs repeats "Field" in
// "Key" and "Ptr", in pair order. "Owner" stands only when the owner of a binary link is not
// its left table: 2 the right table, 0 none. A missing rule is 3 (restrict).
//
//   <BinaryLinkData Name="likes">
//     <pair l="12" r="7"/>      dumped RecIDs, left first; read by position
//   </BinaryLinkData>
//
// The pairs are written as they are found, one element at a time. Read back, each RecID is
// looked up in the temporary key field of its table, which holds the dumped RecIDs of the
// newly added records and is indexed for it.
class Dumpable_XML_Link final : public Dumpable_XML {
public:
    // For writing the link, and for reading its pairs.
    explicit Dumpable_XML_Link(const smart_ptr<I_Link>& link);
    // For reading the description of the link `name` of `database`. `names`, borrowed, frees
    // the dumped name before the link takes it; null frees nothing.
    Dumpable_XML_Link(const smart_ptr<I_Database>& database, const String& name, LoadedLinkNames* names = nullptr);
    ~Dumpable_XML_Link() override;

    void WriteDescription(const smart_ptr<I_Dumper>& dumper) override;
    void WriteData(const smart_ptr<I_Dumper>& dumper) override;
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override;

    // Readies a handler of the link constructor for "BinaryLinkData": the pairs go through the
    // temporary key fields of the link's two tables, which get an index. Without both (no
    // records of a table came before) a pair fails the load with 0x87000.
    void PrepareLinkDataLoad();

    // The link made or named by the description read; null before its end.
    const smart_ptr<I_Link>& get_Link() const noexcept { return mLink; }

private:
    enum class Branch : i32 { kNone = 0, kKey = 1, kPtr = 2, kLeft = -1, kRight = -2 };

    static void StartElement(void* userData, const UChar* name, const UChar** attributes);
    static void EndElement(void* userData, const UChar* name);
    static void CharacterData(void* userData, const UChar* text, int length);

    void OnEnd(i32 id);
    void WriteBranch(const char* branch, const smart_ptr<I_Table>& table, const FieldList* fields, i32 type);
    // Makes the link that the description read tells of, or names and rules the link of an
    // ObjectPtr field.
    void ApplyDescription();
    void AddLinkedPair(RecID left, RecID right);

    // The record of the table whose temporary key holds `former`; 0 for none.
    class TmpKeyLookup {
    public:
        void Reset(const smart_ptr<I_FieldEx>& tmpKey);
        bool get_IsReady() const noexcept { return bool(mKey); }
        // Only when ready.
        RecID Find(RecID former);

    private:
        smart_ptr<I_FieldEx> mKey;
        smart_ptr<I_Value> mValue;
    };

    smart_ptr<I_Link> mLink;
    smart_ptr<I_DatabaseEx> mDatabase;
    LoadedLinkNames* mNames = nullptr;  // borrowed
    String mName;
    i32 mType = -1;
    i32 mOnUpdate = 3;
    i32 mOnDelete = 3;
    i32 mOwner = 1;  // 1 the left table, 2 the right one, 0 none
    smart_ptr<I_Table> mKeyTable, mPtrTable, mLeftTable, mRightTable;
    FieldList mKeyFields{2};
    FieldList mPtrFields{2};
    u16 mLeftType = 0xFFFF;
    u16 mRightType = 0xFFFF;
    TmpKeyLookup mLeftKey, mRightKey;
    String mText;
    Branch mBranch = Branch::kNone;
    i32 mCurrent = kNoElement;
};

}  // namespace kor
