#pragma once

#include <string>

#include "search/plan/plan_node.h"

namespace kor {

// What a text leaf asks a string field for.
enum class ETextMatch { kStartsWith, kEndsWith, kContains };

// A string field's values that begin with, end with or contain one text: LEFT(f, n) = c,
// RIGHT(f, n) = c and LOCATE(c, f) <> 0. The value holds the whole text in the field's type:
// a text longer than the field's values can be finds nothing, never a cut copy of itself.
//
// The field searches by its collation, as LOCATE does. LEFT and RIGHT compare their n units
// with c unit by unit, and a collation can take other units for equal (letter case under a
// weaker strength, canonically equivalent or ignorable characters), so the records that the
// field finds for them are checked against c's units.
template <ETextMatch Match>
class PNode_Field_Text final : public PNode_Field {
public:
    PNode_Field_Text(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value);

    void DumpSelf(I_OStream& stream) override;
    // A field that is no string field fails with `xFieldError` 0x8050A (its name and type).
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;

    const smart_ptr<I_Value>& get_Value() const noexcept { return mValue; }

private:
    ~PNode_Field_Text() override = default;

    // Drops the records whose value does not begin or end with exactly the units of the text.
    void KeepExactEdges(BitSet& found) const;

    smart_ptr<I_Value> mValue;
    std::u16string mUnits;
};

using PNode_Field_Left = PNode_Field_Text<ETextMatch::kStartsWith>;
using PNode_Field_Right = PNode_Field_Text<ETextMatch::kEndsWith>;
using PNode_Field_Contains = PNode_Field_Text<ETextMatch::kContains>;

extern template class PNode_Field_Text<ETextMatch::kStartsWith>;
extern template class PNode_Field_Text<ETextMatch::kEndsWith>;
extern template class PNode_Field_Text<ETextMatch::kContains>;

// The field's values that match a LIKE pattern, with one escape code unit.
class PNode_Field_Like final : public PNode_Field {
public:
    PNode_Field_Like(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> pattern, UChar escape) noexcept
        : PNode_Field(plan, std::move(field)), mPattern(std::move(pattern)), mEscape(escape) {}

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;

    const smart_ptr<I_Value>& get_Pattern() const noexcept { return mPattern; }
    UChar get_Escape() const noexcept { return mEscape; }

private:
    ~PNode_Field_Like() override = default;

    smart_ptr<I_Value> mPattern;
    UChar mEscape;
};

// The field's values in which a regular expression matches.
//
// The expression matches each text as it is written, so a text index, which files the
// spellings its collation holds equal under one key, has to read every record's text for it:
// over a text field the leaf has the field read its records instead, and as a leaf that is not
// indexed it reads only the records that the indexed leaves beside it left.
class PNode_Field_RegEx final : public PNode_Field {
public:
    PNode_Field_RegEx(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> pattern);

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    bool IsIndexed() override { return !mReadsRecords && PNode_Field::IsIndexed(); }

    const smart_ptr<I_Value>& get_Pattern() const noexcept { return mPattern; }

private:
    ~PNode_Field_RegEx() override = default;

    smart_ptr<I_Value> mPattern;
    bool mReadsRecords;  // the field holds texts
};

}  // namespace kor
