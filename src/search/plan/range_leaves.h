#pragma once

#include <vector>

#include "kshared/values/range.h"
#include "search/plan/plan_node.h"

namespace kor {

using LeafValueList = ArrayOfSmartPtrs<I_Value>;

// The field's values within one range: a comparison with a constant, BETWEEN, or an OR that
// gathered one range.
class PNode_Field_Range final : public PNode_Field {
public:
    PNode_Field_Range(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<Range> range) noexcept
        : PNode_Field(plan, std::move(field)), mRange(std::move(range)) {}

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    // Over a field without an index the given records are read one by one.
    smart_ptr<ArraySet> ExecuteOnArraySet(const ArraySet& records, const smart_ptr<Node_Explain>& explain) override;

    const smart_ptr<Range>& get_Range() const noexcept { return mRange; }

private:
    ~PNode_Field_Range() override = default;

    smart_ptr<Range> mRange;
};

// What a list leaf looks the field up for.
enum class EListSearch { kValues, kRanges, kValuesAndRanges };

// The field equals one of several values (AV: IN, or an OR of equalities), lies within one of
// several ranges (AR), or either (AVR), answered by one search of the field. The field's
// searches put their converted items into the lists they are given, so each run hands them
// copies and the leaf's own lists never change.
template <EListSearch Search>
class PNode_Field_List final : public PNode_Field {
public:
    PNode_Field_List(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<LeafValueList> values) noexcept
        requires(Search == EListSearch::kValues)
        : PNode_Field(plan, std::move(field)), mValues(std::move(values)) {}
    PNode_Field_List(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<RangeList> ranges) noexcept
        requires(Search == EListSearch::kRanges)
        : PNode_Field(plan, std::move(field)), mRanges(std::move(ranges)) {}
    PNode_Field_List(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<LeafValueList> values,
                     smart_ptr<RangeList> ranges) noexcept requires(Search == EListSearch::kValuesAndRanges)
        : PNode_Field(plan, std::move(field)), mValues(std::move(values)), mRanges(std::move(ranges)) {}

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    // A short list of values over an indexed field answers from the index's lists of the keys.
    bool ExecuteAsArraySet(smart_ptr<ArraySet>& found, const smart_ptr<Node_Explain>& explain) override;
    bool get_FindsAsArraySet() override;

    const smart_ptr<LeafValueList>& get_Values() const noexcept { return mValues; }
    const smart_ptr<RangeList>& get_Ranges() const noexcept { return mRanges; }

    // The most values that are looked up key by key.
    static constexpr u32 kKeysLookedUpOneByOne = 16;

private:
    ~PNode_Field_List() override = default;

    smart_ptr<LeafValueList> mValues;
    smart_ptr<RangeList> mRanges;
};

using PNode_Field_AV = PNode_Field_List<EListSearch::kValues>;
using PNode_Field_AR = PNode_Field_List<EListSearch::kRanges>;
using PNode_Field_AVR = PNode_Field_List<EListSearch::kValuesAndRanges>;

extern template class PNode_Field_List<EListSearch::kValues>;
extern template class PNode_Field_List<EListSearch::kRanges>;
extern template class PNode_Field_List<EListSearch::kValuesAndRanges>;

// IN and NOT IN over the RecID field, answered from the listed numbers without reading the
// field: the listed records that exist, or every existing record but those. A listed number
// that names no record (0, a deleted record, a number beyond the table, a fraction) is passed
// over.
class PNode_RecIDField_In final : public PNode_Field {
public:
    PNode_RecIDField_In(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<LeafValueList> values, bool negated);

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;

    const smart_ptr<LeafValueList>& get_Values() const noexcept { return mValues; }
    bool get_Negated() const noexcept { return mNegated; }

private:
    ~PNode_RecIDField_In() override = default;

    smart_ptr<LeafValueList> mValues;
    // The listed numbers that can be RecIDs, worked out once for every run.
    std::vector<RecID> mRecIDs;
    bool mNegated;
};

}  // namespace kor
