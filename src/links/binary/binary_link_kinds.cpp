/*
 * Stores each pair of a link twice, under its left record and under its right one: in a RecID file
 * where a record has one partner at most, in an index otherwise. The cardinalities L and R settle
 * this at compile time. LinkRecords, UnlinkRecordPair and RemovePairs therefore write to both
 * sides, and Diagnose compares them. Lookups go through Ready, which opens the stores on first
 * use. The deletion rules find a record's partners, delete them or refuse, and then drop the
 * pairs. CreateBinaryLink turns run-time cardinalities into one of the four kinds.
 */
#include "links/binary/binary_link_kinds.h"

#include <algorithm>
#include <vector>

#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "index/iterators/index_iterator.h"
#include "kor/exceptions.h"
#include "links/cascade_deletion.h"
#include "links/link_factory.h"

namespace kor {

namespace {

String DecimalText(RecID rec) {
    String text;
    text.addInt(static_cast<i32>(rec));
    return text;
}

smart_ptr<I_IndexIterator> RecIDIterator(I_TableEx* table) {
    const smart_ptr<BitSet> records = table->SelectAllRecords();
    return CreateIndexIterator_RecID(records.get());
}

}  // namespace

// The tables learn of the link last. If a store file cannot be made, MakeSideFile throws before
// either table has been given the link.
template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::CreateLinkStorage() {
    if constexpr (LeftSide::kSinglePartner)
        mLeftSide.Attach(MakeSideFile(kLeftFilePart).get());
    else
        mLeftSide.Attach(MakeSideIndex(kLeftIndexPart));
    if constexpr (RightSide::kSinglePartner)
        mRightSide.Attach(MakeSideFile(kRightFilePart).get());
    else
        mRightSide.Attach(MakeSideIndex(kRightIndexPart));
    RegisterWithTables();
}

template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::ReleaseStores() {
    mLeftSide.Release();
    mRightSide.Release();
}

// Makes both stores anew without asking whether they exist, unlike Open, which opens a store that
// is already there.
template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::Create() {
    CreateLinkStorage();
    mLeftSide.get_Store()->Create();
    mRightSide.get_Store()->Create();
}

// Called at the start of operations that read or write pairs, so a link can be used without an
// explicit Open. Once both store objects exist it costs two pointer tests.
template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::Ready() {
    if (!mLeftSide.get_Store() || !mRightSide.get_Store()) Open();
}

// ---- pairs

template <ELinkCardinality L, ELinkCardinality R>
bool BinaryLinkKind<L, R>::IsLinked(const RecIDPair& pair) {
    const auto [left, right] = pair;
    // 0 means "no partner" in a RecID file. Without this test the pair {7, 0} would count as
    // linked whenever left record 7 has no partner, since the file reads 0 for it.
    if (left == 0 || right == 0) return false;
    Ready();
    if constexpr (kOneToOne) {
        // Both files must agree, so a pair recorded on one side alone does not count as linked.
        return mLeftSide.FileReadPartner(left) == right && mRightSide.FileReadPartner(right) == left;
    } else if constexpr (RightSide::kSinglePartner) {
        return mRightSide.FileReadPartner(right) == left;
    } else if constexpr (LeftSide::kSinglePartner) {
        return mLeftSide.FileReadPartner(left) == right;
    } else {
        // The side whose records have fewer partners on the whole (more keys for the same
        // pairs) reads the partners of its record. Counting a record of thousands of partners
        // walks their pages, so the other record is never counted: linking many children to
        // one parent, either way round, costs no more for the last child than for the first.
        if (mRightSide.get_KeyCount() >= mLeftSide.get_KeyCount()) return mRightSide.Holds(right, left);
        return mLeftSide.Holds(left, right);
    }
}

// A RecID file has room for one partner, so adding a second would replace the first on this side
// while the other side still held the old pair.
template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::FileCheckFree(BinaryLinkFileSide& side, RecID rec) {
    if (side.FileReadPartner(rec) != 0) throw xLinkError(err::kSecondPartnerRefused, mName, DecimalText(rec));
}

// Every check comes before the first Add, so a refused pair changes neither side. IsLinked goes
// before FileCheckFree to give the more exact error. Suppose right records take one partner and 9
// is linked to 5: linking {5, 9} again reports records already linked, while {4, 9} passes
// IsLinked and is refused as a second partner.
template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::LinkRecords(const RecIDPair& pair) {
    const auto [left, right] = pair;
    if (left == 0 || !mLeft->IsRecordExists(left))
        throw xTableError(err::kRecordNotFound, DecimalText(left), mLeft->get_Name());
    if (right == 0 || !mRight->IsRecordExists(right))
        throw xTableError(err::kRecordNotFound, DecimalText(right), mRight->get_Name());
    Ready();
    if (IsLinked(pair)) throw xLinkError(err::kRecordsAlreadyLinked, mName, DecimalText(left), DecimalText(right));
    if constexpr (LeftSide::kSinglePartner) FileCheckFree(mLeftSide, left);
    if constexpr (RightSide::kSinglePartner) FileCheckFree(mRightSide, right);
    mLeftSide.Add(left, right);
    mRightSide.Add(right, left);
}

// Throws for a pair that is not linked, so both Remove calls work on a pair that IsLinked has
// found. IsLinked also makes the stores ready, which is why there is no call of Ready here.
template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::UnlinkRecordPair(const RecIDPair& pair) {
    const auto [left, right] = pair;
    if (!IsLinked(pair)) throw xLinkError(err::kRecordsNotLinked, mName, DecimalText(left), DecimalText(right));
    mLeftSide.Remove(left, right);
    mRightSide.Remove(right, left);
}

// `kLeft` tells which side `rec` is on, and the partners are on the other. RemovePairs<false>(9,
// {4, 5}) thus removes the pairs (4, 9) and (5, 9). Items of an ArraySet are numbered from 1,
// hence the loop's bounds.
template <ELinkCardinality L, ELinkCardinality R>
template <bool kLeft>
void BinaryLinkKind<L, R>::RemovePairs(RecID rec, const ArraySet& partners) {
    const u32 count = partners.get_Count();
    for (u32 i = 1; i <= count; ++i) {
        const RecID partner = partners.get_Item(i);
        const RecID left = kLeft ? rec : partner;
        const RecID right = kLeft ? partner : rec;
        mLeftSide.Remove(left, right);
        mRightSide.Remove(right, left);
    }
}

// Find gives null for a record without partners, and then nothing happens. This makes a second
// call for the same record harmless.
template <ELinkCardinality L, ELinkCardinality R>
template <bool kLeft>
void BinaryLinkKind<L, R>::RemoveAllPairs(RecID rec) {
    if (const smart_ptr<ArraySet> partners = Side<kLeft>().Find(rec)) RemovePairs<kLeft>(rec, *partners);
}

template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::UnlinkRecords(RecID rec, const smart_ptr<I_Table>& table) {
    if (!table) throw xInternalError(err::kNullArgument, "Binary_Link::UnlinkRecords");
    // A link of a table to itself takes the left side.
    const bool left = IsLeft(table);
    if (!left && !IsRight(table)) ThrowNotInLink(table);
    Ready();
    // In a one-to-one link a record without a partner gives a pair with 0 in it, which IsLinked
    // denies, so UnlinkRecordPair throws. The other kinds return quietly in that case.
    if constexpr (kOneToOne) {
        if (left)
            UnlinkRecordPair(RecIDPair{rec, mLeftSide.FileReadPartner(rec)});
        else
            UnlinkRecordPair(RecIDPair{mRightSide.FileReadPartner(rec), rec});
    } else {
        if (left)
            RemoveAllPairs<true>(rec);
        else
            RemoveAllPairs<false>(rec);
    }
}

// ---- counts and searches

template <ELinkCardinality L, ELinkCardinality R>
u32 BinaryLinkKind<L, R>::CountLinkedFromLeft(RecID left) {
    Ready();
    return mLeftSide.Count(left);
}

template <ELinkCardinality L, ELinkCardinality R>
u32 BinaryLinkKind<L, R>::CountLinkedFromRight(RecID right) {
    Ready();
    return mRightSide.Count(right);
}

template <ELinkCardinality L, ELinkCardinality R>
smart_ptr<ArraySet> BinaryLinkKind<L, R>::FindLinkedFromLeft(RecID left) {
    Ready();
    return mLeftSide.Find(left);
}

template <ELinkCardinality L, ELinkCardinality R>
smart_ptr<ArraySet> BinaryLinkKind<L, R>::FindLinkedFromRight(RecID right) {
    Ready();
    return mRightSide.Find(right);
}

template <ELinkCardinality L, ELinkCardinality R>
smart_ptr<BitSet> BinaryLinkKind<L, R>::FindAllLinkedFromLeft() {
    Ready();
    return mLeftSide.FindAll(*mRight);
}

template <ELinkCardinality L, ELinkCardinality R>
smart_ptr<BitSet> BinaryLinkKind<L, R>::FindAllLinkedFromRight() {
    Ready();
    return mRightSide.FindAll(*mLeft);
}

// A partner is exclusive when its own side counts exactly one partner, which must be `rec` because
// the pair is held on both sides. If record 3 is linked to 7 and 8, and 8 also to 4, the counts
// are 1 and 2 and the result is {7}. Null stands both for no partners and for none that is
// exclusive.
template <ELinkCardinality L, ELinkCardinality R>
template <class Mine, class Theirs>
smart_ptr<ArraySet> BinaryLinkKind<L, R>::FindExclusivePartners(RecID rec, Mine& mine, Theirs& theirs) {
    const smart_ptr<ArraySet> partners = mine.Find(rec);
    if (!partners) return nullptr;
    const u32 count = partners->get_Count();
    smart_ptr<ArraySet> exclusive = new ArraySet(count);
    for (u32 i = 1; i <= count; ++i) {
        const RecID partner = partners->get_Item(i);
        if (theirs.Count(partner) == 1) exclusive->Append(partner);
    }
    return exclusive->get_IsEmpty() ? nullptr : exclusive;
}

template <ELinkCardinality L, ELinkCardinality R>
smart_ptr<ArraySet> BinaryLinkKind<L, R>::FindExclusivelyLinked(RecID rec, const smart_ptr<I_Table>& first,
                                                                const smart_ptr<I_Table>& second, bool fromRight) {
    if (!first || !second) throw xInternalError(err::kNullArgument, "Binary_Link::FindExclusivelyLinked");
    // A side of one partner is the only partner of each record it finds.
    if constexpr (LeftSide::kSinglePartner || RightSide::kSinglePartner) {
        return FindLinked(rec, first, second, fromRight);
    } else {
        Ready();
        switch (GetDirection(first, second)) {
            case kLeftToRight:
                return FindExclusivePartners(rec, mLeftSide, mRightSide);
            case kRightToLeft:
                return FindExclusivePartners(rec, mRightSide, mLeftSide);
            default:
                ThrowNotInLink(second);
        }
    }
}

// A table whose records may have many partners while the other side's have one is walked by RecID,
// so unlinked records appear too. Otherwise the records come from the opposite side's index, which
// holds them as partners, and only linked ones appear. Callers must expect null for a one-to-one
// link, which has no index, and for a table linked to itself.
template <ELinkCardinality L, ELinkCardinality R>
smart_ptr<I_IndexIterator> BinaryLinkKind<L, R>::CreateIterator(const smart_ptr<I_Table>& table) {
    if constexpr (kOneToOne) {
        return nullptr;
    } else {
        if (get_IsSelfLink()) return nullptr;
        Ready();
        const bool left = IsLeft(table);
        if constexpr (RightSide::kSinglePartner)
            return left ? RecIDIterator(mLeft) : mLeftSide.get_Index()->CreateIterator();
        else if constexpr (LeftSide::kSinglePartner)
            return left ? mRightSide.get_Index()->CreateIterator() : RecIDIterator(mRight);
        else
            return left ? mRightSide.get_Index()->CreateIterator() : mLeftSide.get_Index()->CreateIterator();
    }
}

template <ELinkCardinality L, ELinkCardinality R>
bool BinaryLinkKind<L, R>::Diagnose(I_OStream* stream, u32 verbosity) {
    DiagnoseReporter section(stream, verbosity, 2, String("BinaryLink: ") + mName);
    Ready();
    bool allRight = true;
    // A damaged index ends the checks early: the right index is examined only if the left one
    // passed, and the pairs are compared only if both did, since collecting them reads those
    // indexes.
    if constexpr (!LeftSide::kSinglePartner) allRight = mLeftSide.get_Index()->Diagnose(stream, verbosity);
    if constexpr (!RightSide::kSinglePartner)
        allRight = allRight && mRightSide.get_Index()->Diagnose(stream, verbosity);
    // Each side keeps every pair: the two must hold the same ones.
    if (allRight) {
        std::vector<LinkPair> left;
        std::vector<LinkPair> right;
        // The flag turns the right side's pairs round, so that both lists hold them in the same
        // order of left and right. The sides gather pairs in different sequences, which is why
        // both lists are sorted before they are compared. All pairs are in memory twice meanwhile.
        mLeftSide.CollectPairs(left, false);
        mRightSide.CollectPairs(right, true);
        std::sort(left.begin(), left.end());
        std::sort(right.begin(), right.end());
        if (left != right) {
            allRight = false;
            if (stream != nullptr && section.get_IsWriting())
                stream->WriteText("The two sides of the link do not hold the same pairs.\n");
        }
    }
    section.put_Result(allRight);
    return allRight;
}

// ---- deletion rules

template <ELinkCardinality L, ELinkCardinality R>
template <bool kLeft>
bool BinaryLinkKind<L, R>::IsSideDeletionAllowed(RecID rec) {
    // Only RESTRICT on the owner's side needs a count. Other cases answer without opening the
    // stores.
    if (mOnDelete != kOnDeletionRestrict || !IsOwner(kLeft ? mLeft : mRight)) return true;
    Ready();
    return Side<kLeft>().Count(rec) == 0;
}

// Applies the rule first and removes the pairs last, so a refusal under CASCADE or RESTRICT throws
// while the record's pairs are still complete. A record on the side that is not the owner deletes
// no partners and is not held back by them; it only loses its pairs.
template <ELinkCardinality L, ELinkCardinality R>
template <bool kLeft>
void BinaryLinkKind<L, R>::ApplyDeletionRule(RecID rec) {
    I_TableEx* mine = kLeft ? mLeft : mRight;
    I_TableEx* other = kLeft ? mRight : mLeft;
    Ready();
    switch (mOnDelete) {
        case kOnDeletionCascade:
            if (get_IsManyToMany()) throw xLinkError(err::kDeletionRestricted, mName);
            if (!mOwner) throw xLinkError(err::kLinkOwnerMismatch);
            if (IsOwner(mine)) {
                if (const smart_ptr<ArraySet> partners = Side<kLeft>().Find(rec)) {
                    RecordDeletionScope deleting(*mine, rec);
                    // The pairs go before the partners are deleted, so that whatever the deletion
                    // of a partner sets off no longer finds `rec` through this link. The scope
                    // object covers both steps and must be declared ahead of them.
                    RemovePairs<kLeft>(rec, *partners);
                    DeleteRecordsOfSet(partners, other);
                }
            }
            break;
        case kOnDeletionRestrict:
            if (!mOwner || (IsOwner(mine) && Side<kLeft>().Count(rec) != 0))
                throw xLinkError(err::kDeletionRestricted, mName);
            break;
        default:
            break;
    }
    // The record goes with all its pairs, whatever the rule: on both sides of a link of a
    // table to itself.
    RemoveAllPairs<kLeft>(rec);
    if (get_IsSelfLink()) RemoveAllPairs<!kLeft>(rec);
}

// Does for a whole table what ApplyDeletionRule does for one record. The rule must run before the
// stores are emptied, because FindAll and get_IsEmpty read the pairs, and a refusal has to leave
// them in place.
template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::DeleteAllLinkedRecords(const smart_ptr<I_Table>& table, bool) {
    if (!table) throw xInternalError(err::kNullArgument, "inTableA != NULL");
    const bool left = IsLeft(table);
    if (!left && !IsRight(table)) ThrowNotInLink(table);
    Ready();
    I_TableEx* mine = left ? mLeft : mRight;
    switch (mOnDelete) {
        case kOnDeletionCascade:
            if (get_IsManyToMany()) throw xLinkError(err::kDeletionRestricted, mName);
            if (!mOwner) throw xLinkError(err::kLinkOwnerMismatch);
            // The partners of a link of a table to itself go with the table anyway.
            if (IsOwner(mine) && !get_IsSelfLink()) {
                if (left)
                    DeleteRecordsOfSet(mLeftSide.FindAll(*mRight), mRight);
                else
                    DeleteRecordsOfSet(mRightSide.FindAll(*mLeft), mLeft);
            }
            break;
        case kOnDeletionRestrict:
            if (!mOwner || (IsOwner(mine) && !(left ? mLeftSide.get_IsEmpty() : mRightSide.get_IsEmpty())))
                throw xLinkError(err::kDeletionRestricted, mName);
            break;
        default:
            break;
    }
    // Throwing the stores out and creating them again drops all pairs at once instead of one by
    // one. Create is needed because ThrowOut has released the store objects; the link stays usable
    // and empty.
    Close();
    ThrowOut();
    Create();
}

// ---- the older layout

template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::CopyOldIndex(EPart oldPart, BinaryLinkFileSide& side) {
    const smart_ptr<I_Index> old = MakeSideIndex(oldPart);
    if (!old->get_Exists()) return;
    old->Open();
    const smart_ptr<I_IndexIterator> it = old->CreateIterator();
    const smart_ptr<I_Value> key = it->CreateValue();
    // RecID 0 marks the end of the iteration. The key is read anew at each step into the one value
    // made before the loop.
    for (RecID partner = it->First(); partner != 0; partner = it->NextRecID()) {
        it->GetValue(*key);
        side.FileWritePartner(partner, key->get_ULong());
    }
    old->Close();
    // The old index is thrown out only after the whole copy, so an exception during the loop
    // leaves it there to be read again.
    old->ThrowOut();
}

template <ELinkCardinality L, ELinkCardinality R>
void BinaryLinkKind<L, R>::UpgradeStorage() {
    // The new files must be open before CopyOldIndex writes into them. In a many-to-many link both
    // sides remain indexes, so neither copy is compiled in.
    Ready();
    if constexpr (LeftSide::kSinglePartner) CopyOldIndex(kLeftIndexPart, mLeftSide);
    if constexpr (RightSide::kSinglePartner) CopyOldIndex(kRightIndexPart, mRightSide);
}

// The members are defined in this source file, so other translation units can link only to the
// kinds instantiated here. A new combination of cardinalities needs its own line.
template class BinaryLinkKind<kOneRecord, kOneRecord>;
template class BinaryLinkKind<kOneRecord, kManyRecords>;
template class BinaryLinkKind<kManyRecords, kOneRecord>;
template class BinaryLinkKind<kManyRecords, kManyRecords>;

// ---- the factory's choice

namespace {

// Passes the template arguments on as the constructor's cardinalities too, so the run-time tests,
// such as get_IsManyToMany, agree with the store layout chosen at compile time.
template <ELinkCardinality LeftType, ELinkCardinality RightType>
smart_ptr<I_Link> Make(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                       const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right, EOnDeletion onDelete,
                       EStorageType storageType, bool temporary) {
    return smart_ptr<I_Link>(static_cast<I_Link*>(new Binary_Link<LeftType, RightType>(
        database, id, name, left, right, LeftType, RightType, onDelete, storageType, temporary)));
}

}  // namespace

// A side type other than one counts as many.
smart_ptr<I_Link> CreateBinaryLink(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                                   const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                                   ELinkCardinality leftType, ELinkCardinality rightType, EOnDeletion onDelete,
                                   EStorageType storageType, bool temporary) {
    // Template arguments must be constants, so each combination is spelled out. One left record to
    // many right ones, for example, reaches Make<kOneRecord, kManyRecords>.
    if (leftType == kOneRecord) {
        if (rightType == kOneRecord)
            return Make<kOneRecord, kOneRecord>(database, id, name, left, right, onDelete, storageType, temporary);
        return Make<kOneRecord, kManyRecords>(database, id, name, left, right, onDelete, storageType, temporary);
    }
    if (rightType == kOneRecord)
        return Make<kManyRecords, kOneRecord>(database, id, name, left, right, onDelete, storageType, temporary);
    return Make<kManyRecords, kManyRecords>(database, id, name, left, right, onDelete, storageType, temporary);
}

}  // namespace kor
