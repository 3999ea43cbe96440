#include "search/predicate_field.h"

#include <algorithm>
#include <cmath>

#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor {

namespace {

smart_ptr<I_Value> Required(smart_ptr<I_Value> value, const char* what) {
    if (!value) throw xInternalError(err::kInvalidParameter, what, "needs a value");
    return value;
}

// Whether the values of a category have one total order under `Compare`, so that a list of
// them can be sorted and searched by halves.
bool IsOrdered(VALUE_CATEGORY category) {
    switch (category) {
        case kCategorySigned:
        case kCategoryUnsigned:
        case kCategoryReal:
        case kCategoryDate:
        case kCategoryTime:
        case kCategoryDateTime:
            return true;
        default:
            return false;
    }
}

}  // namespace

Predicate_Field_Equal_Value::Predicate_Field_Equal_Value(smart_ptr<I_Value> x)
    : mValue(Required(std::move(x), "The equality test")) {}

bool Predicate_Field_Equal_Value::Test(const I_Value& value) { return value.Compare(*mValue, kCompareCollated) == 0; }

Predicate_Field_Not_Equal_Value::Predicate_Field_Not_Equal_Value(smart_ptr<I_Value> x)
    : mValue(Required(std::move(x), "The inequality test")) {}

bool Predicate_Field_Not_Equal_Value::Test(const I_Value& value) {
    return value.Compare(*mValue, kCompareCollated) != 0;
}

ValueListMatcher::ValueListMatcher(smart_ptr<ValueArray> list) : mList(std::move(list)) {
    if (!mList) return;
    mItems.reserve(mList->get_Count());
    for (const smart_ptr<I_Value>& item : *mList)
        if (item) mItems.push_back(item.get());
    if (mItems.size() <= kWalkLimit) return;

    // Sorting needs one total order: one ordered category, no NULL (which sorts apart) and no
    // NaN (which is neither below nor above anything).
    mCategory = mItems.front()->get_Category();
    if (!IsOrdered(mCategory)) return;
    for (const I_Value* item : mItems) {
        if (item->get_Category() != mCategory || item->get_IsNull()) return;
        if (mCategory == kCategoryReal && std::isnan(item->get_Double())) return;
    }
    std::stable_sort(mItems.begin(), mItems.end(),
                     [](const I_Value* a, const I_Value* b) { return a->Compare(*b, kCompareCollated) < 0; });
    mSorted = true;
}

bool ValueListMatcher::Matches(const I_Value& value) const {
    if (mSorted && value.get_IsNull()) return false;  // a sorted list holds no NULL
    if (mSorted && value.get_Category() == mCategory) {
        const auto it = std::partition_point(mItems.begin(), mItems.end(), [&](const I_Value* item) {
            return item->Compare(value, kCompareCollated) < 0;
        });
        return it != mItems.end() && (*it)->Compare(value, kCompareCollated) == 0;
    }
    for (const I_Value* item : mItems)
        if (item->Compare(value, kCompareCollated) == 0) return true;
    return false;
}

Predicate_Field_Equal_Values::Predicate_Field_Equal_Values(smart_ptr<ValueArray> list) : mItems(std::move(list)) {}

bool Predicate_Field_Equal_Values::Test(const I_Value& value) { return mItems.Matches(value); }

}  // namespace kor
