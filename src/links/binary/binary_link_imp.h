#pragma once

#include "kor/table.h"
#include "kshared/base/foreign_plugin.h"
#include "links/link_imp.h"

namespace kor {

class I_DatabaseStorage;
class I_File;
class I_Index;
class I_Volume;

// What the four binary link kinds share: a link of a left table to a right table by pairs of
// RecIDs that the link keeps in two stores of its own, one for each side, and no field of
// either table. The kinds differ only in which store each side has (binary_link_kinds.h).
//
// The stores are embedded files of the database's data volume (the extra volume for a
// temporary link), found again by the link ID and a part number:
//
//   part 0 left index, 1 right index, 2 left RecID file, 3 right RecID file
//
// A link whose storage type, or whose database's, is RAM keeps each store in a RAM file of
// its own instead. No store exists before `Create` or `Open`.
//
// The deletion rule governs the owner's side only: the owner's records may cascade to, or be
// held back by, their partners. A link without an owner refuses every deletion under CASCADE
// and RESTRICT. Whatever the rule, a record that goes takes all its pairs along, so that a
// record that later gets its RecID starts without partners.
//
// The link borrows its tables and its database; the tables hold the link.
class Binary_Link_Imp : public Link2Ex_Imp, public ForeignPlugin_imp {
public:
    // Store parts, which name the stores in their volume.
    enum EPart : u16 { kLeftIndexPart = 0, kRightIndexPart = 1, kLeftFilePart = 2, kRightFilePart = 3 };

    Binary_Link_Imp(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name, const smart_ptr<I_Table>& left,
                    const smart_ptr<I_Table>& right, ELinkCardinality leftType, ELinkCardinality rightType,
                    EOnDeletion onDelete, EStorageType storageType, bool temporary);

    // I_Link
    ELinkType get_LinkType() const override { return kLinkBinary; }
    // CASCADE is refused on a many-to-many link.
    void put_OnDelete(EOnDeletion rule) override;
    smart_ptr<I_Table> get_Table(ELinkSide side) const override;
    smart_ptr<I_Table> get_LinkOwner() const override;
    // Null for none; a table of the link, else 0x81506.
    void put_LinkOwner(const smart_ptr<I_Table>& owner) override;

    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;
    u64 get_StorageSize() const override;

    void DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool whileDeleting) override;
    void UpdateLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool asked) override;
    bool IsUpdateAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) override;
    bool IsDeletionAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) override;
    void FlushWithTables(bool withTables) override;
    I_ForeignPlugin* get_ForeignPlugin() override { return this; }
    void StoreProperties() override;
    void LoadProperties() override;

    // I_Link2
    ELinkCardinality get_LeftType() const override { return mLeftType; }
    ELinkCardinality get_RightType() const override { return mRightType; }
    // Links the pairs of outer records that `a` and `b` join through their middle table.
    void ConvertFromLinkPair(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b) override;
    // Links every pair of `link`, which joins the same tables in the same order.
    void ConvertFromLink(const smart_ptr<I_Link>& link) override;

    // The deletion rule applied to the partners of a record of one side that goes.
    virtual void OnLeftRecordDeleted(RecID rec) = 0;
    virtual void OnRightRecordDeleted(RecID rec) = 0;
    virtual bool IsLeftDeletionAllowed(RecID rec) = 0;
    virtual bool IsRightDeletionAllowed(RecID rec) = 0;
    // Moves the pairs of the older layout, which kept every side in an index, into the RecID
    // files of this layout, and throws the old indexes out.
    virtual void UpgradeStorage() = 0;

protected:
    ~Binary_Link_Imp() override = default;

    bool get_IsSelfLink() const { return mLeft == mRight; }
    bool get_IsManyToMany() const { return mLeftType == kManyRecords && mRightType == kManyRecords; }
    bool IsLeft(const smart_ptr<I_Table>& table) const { return table.get() == AsTable(mLeft); }
    bool IsRight(const smart_ptr<I_Table>& table) const { return table.get() == AsTable(mRight); }
    bool IsOwner(const I_TableEx* table) const { return mOwner != nullptr && mOwner == table; }
    static I_Table* AsTable(I_TableEx* table) { return table; }

    // The volume of the stores: the extra volume for a temporary link, else the data volume.
    smart_ptr<I_Volume> GetStorageVolume(const I_DatabaseStorage& storage) const;
    // The raw file of a store of this link, neither created nor opened; null when the
    // database offers no volume for it.
    smart_ptr<I_File> MakeStorageFile(EPart part) const;
    // The file of a store; 0x53000 when there is none.
    smart_ptr<I_File> MakeSideFile(EPart part) const;
    // An index store over ULong values for the left (parts 0) or right side, unique when the
    // other side has one record at most.
    smart_ptr<I_Index> MakeSideIndex(EPart part) const;
    // Enters the link into both tables.
    void RegisterWithTables();

    // Makes the store objects of the kind's layout and registers the link with its tables.
    virtual void CreateLinkStorage() = 0;
    virtual I_Storage* get_LeftStore() const = 0;
    virtual I_Storage* get_RightStore() const = 0;
    // Drops the store objects.
    virtual void ReleaseStores() = 0;

    // A table that is neither of the link's: 0x81505.
    [[noreturn]] void ThrowNotInLink(const smart_ptr<I_Table>& table) const;

    I_TableEx* mLeft;
    I_TableEx* mRight;
    ELinkCardinality mLeftType;
    ELinkCardinality mRightType;
    I_TableEx* mOwner;  // may be null
    EStorageType mStorageType;
};

}  // namespace kor
