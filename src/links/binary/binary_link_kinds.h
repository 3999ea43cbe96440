#pragma once

#include <type_traits>

#include "links/binary/binary_link_imp.h"
#include "links/binary/binary_link_sides.h"

namespace kor {

// A binary link of one cardinality. A side whose records have one partner at most keeps a
// RecID file, so that testing, finding and changing that partner is one positioned read or
// write; a side with many partners keeps an index by its RecIDs:
//
//   kind   left store    right store
//   1:1    RecID file    RecID file
//   1:M    index         RecID file
//   M:1    RecID file    index
//   M:M    index         index
//
// A pair is (left RecID, right RecID). Every change checks everything first, so a refused
// change leaves both stores as they were.
template <ELinkCardinality LeftType, ELinkCardinality RightType>
class BinaryLinkKind : public Binary_Link_Imp {
public:
    using LeftSide = std::conditional_t<RightType == kOneRecord, BinaryLinkFileSide, BinaryLinkIndexSide>;
    using RightSide = std::conditional_t<LeftType == kOneRecord, BinaryLinkFileSide, BinaryLinkIndexSide>;

    // The types must be this kind's; the factory chooses the kind by them.
    using Binary_Link_Imp::Binary_Link_Imp;

    // I_Storage
    void Create() override;

    // I_Link
    smart_ptr<ArraySet> FindExclusivelyLinked(RecID rec, const smart_ptr<I_Table>& first,
                                              const smart_ptr<I_Table>& second, bool fromRight) override;
    bool IsLinked(const RecIDPair& pair) override;
    void LinkRecords(const RecIDPair& pair) override;
    // A 1:1 record without a partner is refused with 0x81517; on the other kinds it is no change.
    void UnlinkRecords(RecID rec, const smart_ptr<I_Table>& table) override;
    void UnlinkRecordPair(const RecIDPair& pair) override;
    // As deleting every record of `table` singly would: partners in the other table go only
    // under CASCADE from the owner's side, RESTRICT refuses while the owner's side holds a
    // pair. Then the link is empty.
    void DeleteAllLinkedRecords(const smart_ptr<I_Table>& table, bool keepPointers) override;
    bool Diagnose(I_OStream* stream, u32 verbosity) override;

    // I_Link2
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecordPair;
    u32 CountLinkedFromLeft(RecID left) override;
    u32 CountLinkedFromRight(RecID right) override;
    smart_ptr<ArraySet> FindLinkedFromLeft(RecID left) override;
    smart_ptr<ArraySet> FindLinkedFromRight(RecID right) override;
    smart_ptr<BitSet> FindAllLinkedFromLeft() override;
    smart_ptr<BitSet> FindAllLinkedFromRight() override;
    // Keys in RecID order on both sides. A 1:1 link, whose right file is not in the order of
    // its left records, and a link of a table to itself, whose two sides are one table, offer
    // none: joins walk them record by record.
    smart_ptr<I_IndexIterator> CreateIterator(const smart_ptr<I_Table>& table) override;

    // Binary_Link_Imp
    void OnLeftRecordDeleted(RecID rec) override { ApplyDeletionRule<true>(rec); }
    void OnRightRecordDeleted(RecID rec) override { ApplyDeletionRule<false>(rec); }
    bool IsLeftDeletionAllowed(RecID rec) override { return IsSideDeletionAllowed<true>(rec); }
    bool IsRightDeletionAllowed(RecID rec) override { return IsSideDeletionAllowed<false>(rec); }
    void UpgradeStorage() override;

protected:
    ~BinaryLinkKind() override = default;

    void CreateLinkStorage() override;
    I_Storage* get_LeftStore() const override { return mLeftSide.get_Store(); }
    I_Storage* get_RightStore() const override { return mRightSide.get_Store(); }
    void ReleaseStores() override;

private:
    static constexpr bool kOneToOne = LeftSide::kSinglePartner && RightSide::kSinglePartner;

    template <bool kLeft>
    auto& Side() {
        if constexpr (kLeft)
            return mLeftSide;
        else
            return mRightSide;
    }

    // Opens the stores when nothing has yet.
    void Ready();
    template <bool kLeft>
    void ApplyDeletionRule(RecID rec);
    template <bool kLeft>
    bool IsSideDeletionAllowed(RecID rec);
    // Removes the pairs of `rec` of one side with each of `partners` from both stores.
    template <bool kLeft>
    void RemovePairs(RecID rec, const ArraySet& partners);
    template <bool kLeft>
    void RemoveAllPairs(RecID rec);
    // Refuses a second partner for `rec` on a side of one partner.
    void FileCheckFree(BinaryLinkFileSide& side, RecID rec);
    // The partners of `rec` in `mine` that have no partner but `rec` in `theirs`; null for none.
    template <class Mine, class Theirs>
    smart_ptr<ArraySet> FindExclusivePartners(RecID rec, Mine& mine, Theirs& theirs);
    // Moves the pairs of an old index store of one side into that side's RecID file.
    void CopyOldIndex(EPart oldPart, BinaryLinkFileSide& side);

    LeftSide mLeftSide;
    RightSide mRightSide;
};

// The concrete kinds, each answering `I_Link`, `I_Link2` and `I_ForeignPlugin`.
template <ELinkCardinality LeftType, ELinkCardinality RightType>
class Binary_Link final : public LinkObject<BinaryLinkKind<LeftType, RightType>, I_Link, I_Link2, I_ForeignPlugin> {
public:
    using LinkObject<BinaryLinkKind<LeftType, RightType>, I_Link, I_Link2, I_ForeignPlugin>::LinkObject;

private:
    ~Binary_Link() override = default;
};

using Binary_Link_11 = Binary_Link<kOneRecord, kOneRecord>;
using Binary_Link_1M = Binary_Link<kOneRecord, kManyRecords>;
using Binary_Link_M1 = Binary_Link<kManyRecords, kOneRecord>;
using Binary_Link_MM = Binary_Link<kManyRecords, kManyRecords>;

}  // namespace kor
