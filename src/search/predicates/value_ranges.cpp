#include "search/predicates/value_ranges.h"

namespace kor {

namespace {

// Room of a new range list.
constexpr u32 kRangeListRoom = 10;

}  // namespace

smart_ptr<RangeList> MakeComparisonRanges(EPredKind kind, smart_ptr<I_Value> bound) {
    // A NULL bound would leave its end open: the comparison, which holds for no record, is
    // answered by a scan instead.
    if (!bound || bound->get_IsNull()) return nullptr;
    smart_ptr<RangeList> ranges(new RangeList(kRangeListRoom));
    const auto add = [&](bool leftInclusive, smart_ptr<I_Value> left, smart_ptr<I_Value> right, bool rightInclusive) {
        ranges->AddItem(make_counted<Range>(leftInclusive, std::move(left), std::move(right), rightInclusive));
    };
    switch (kind) {
        case kPredEqual:
            add(true, bound, bound, true);
            break;
        case kPredGreater:
            add(false, bound, nullptr, false);
            break;
        case kPredGreaterEqual:
            add(true, bound, nullptr, false);
            break;
        case kPredLess:
            add(false, nullptr, bound, false);
            break;
        case kPredLessEqual:
            add(false, nullptr, bound, true);
            break;
        case kPredNotEqual:
            add(false, nullptr, bound, false);
            add(false, bound, nullptr, false);
            break;
        default:
            return nullptr;
    }
    return ranges;
}

}  // namespace kor
