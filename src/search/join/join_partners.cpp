#include "search/join/join_partners.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fields/search_keys.h"
#include "kor/field.h"
#include "kshared/values/value_factory.h"

namespace kor {

// Value to RecIDs over the selected records of one field. Whole-number fields keep their
// values as numbers; every other type keeps a copy of each value, in the field's own order.
class JoinKeyMap {
public:
    // `from` null: the key of a record is its RecID.
    JoinKeyMap(I_FieldEx* from, I_FieldEx& to, const BitSet& selection);

    void Find(RecID rec, std::vector<RecID>& found);

private:
    // The key of record `rec` in the type of the map's field; null when it names nothing.
    smart_ptr<I_Value> KeyOf(RecID rec);

    I_FieldEx* mFrom;
    I_FieldEx& mTo;
    smart_ptr<I_Value> mFromValue;
    bool mWhole;
    bool mFromWhole = false;
    std::vector<std::pair<WideInt, RecID>> mNumbers;
    std::vector<std::pair<smart_ptr<I_Value>, RecID>> mValues;
};

namespace {

bool IsWhole(VALUE_TYPE type) {
    WideInt min, max;
    return IntegerLimitsOf(type, min, max);
}

bool IsNaN(const I_Value& value) { return value.get_Category() == kCategoryReal && std::isnan(value.get_Double()); }

}  // namespace

JoinKeyMap::JoinKeyMap(I_FieldEx* from, I_FieldEx& to, const BitSet& selection)
    : mFrom(from), mTo(to), mWhole(IsWhole(to.get_Type())) {
    if (mFrom) {
        mFromValue = mFrom->get_Value()->Clone(false);
        mFromWhole = mWhole && IsWhole(mFrom->get_Type());
    }
    const smart_ptr<I_Value> value = mTo.get_Value()->Clone(false);
    // Records are visited in ascending order, and the sorts keep that order among equal values.
    if (mWhole) {
        mNumbers.reserve(selection.get_Count());
        selection.ForEach_1_Bit([&](RecID rec) {
            mTo.ReadRecValue(rec, value);
            if (!value->get_IsNull()) mNumbers.emplace_back(IntegerOf(*value), rec);
        });
        std::sort(mNumbers.begin(), mNumbers.end());
        return;
    }
    selection.ForEach_1_Bit([&](RecID rec) {
        mTo.ReadRecValue(rec, value);
        // A NaN equals nothing and has no place in an order.
        if (!value->get_IsNull() && !IsNaN(*value)) mValues.emplace_back(value->Clone(true), rec);
    });
    std::stable_sort(mValues.begin(), mValues.end(),
                     [](const auto& a, const auto& b) { return a.first->Compare(*b.first, kCompareCollated) < 0; });
}

smart_ptr<I_Value> JoinKeyMap::KeyOf(RecID rec) {
    if (!mFrom) {
        smart_ptr<I_Value> own = internal::CreateValue(kTypeULong);
        own->put_ULong(rec);
        return MatchingKey(mTo, own);
    }
    mFrom->ReadRecValue(rec, mFromValue);
    return MatchingKey(mTo, mFromValue);
}

void JoinKeyMap::Find(RecID rec, std::vector<RecID>& found) {
    if (mWhole) {
        WideInt key;
        if (!mFrom) {
            key = rec;
        } else if (mFromWhole) {
            mFrom->ReadRecValue(rec, mFromValue);
            if (mFromValue->get_IsNull()) return;
            key = IntegerOf(*mFromValue);
        } else {
            const smart_ptr<I_Value> converted = KeyOf(rec);
            if (!converted) return;
            key = IntegerOf(*converted);
        }
        auto at = std::lower_bound(mNumbers.begin(), mNumbers.end(), std::pair<WideInt, RecID>(key, 0));
        for (; at != mNumbers.end() && at->first == key; ++at) found.push_back(at->second);
        return;
    }
    const smart_ptr<I_Value> key = KeyOf(rec);
    if (!key || IsNaN(*key)) return;
    auto at = std::lower_bound(mValues.begin(), mValues.end(), key, [](const auto& entry, const smart_ptr<I_Value>& k) {
        return entry.first->Compare(*k, kCompareCollated) < 0;
    });
    for (; at != mValues.end() && at->first->Compare(*key, kCompareCollated) == 0; ++at) found.push_back(at->second);
}

namespace {

// The field whose values a link compares on the side a lookup goes to, and the field it reads
// on the side it comes from (null when the record's own RecID is the key), when each lookup
// of the link would read every record of that side; else no field.
struct MappedFields {
    I_FieldEx* from = nullptr;
    I_FieldEx* to = nullptr;
};

I_FieldEx* FieldExOf(const smart_ptr<I_Field>& field) {
    return field ? static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID)) : nullptr;
}

// Without an index the field's search reads every record, except on the RecID pseudo-field.
bool ReadsWholeSide(const I_FieldEx* field) {
    return field && !field->get_Indexed() && field->get_Type() != kTypeRecID;
}

MappedFields FieldsToMap(I_Link& link, const JoinLookup& lookup) {
    const bool fromLeftSide = lookup.from == lookup.to ? !lookup.fromRight : lookup.from == link.get_Table(kLeftSide);
    switch (link.get_LinkType()) {
        case kLinkOnValues: {
            const auto* values = static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kIID));
            if (!values || values->get_FieldCount() != 1) return {};
            I_FieldEx* key = FieldExOf(values->get_KeyField(1));
            I_FieldEx* ptr = FieldExOf(values->get_PtrField(1));
            if (!key || !ptr) return {};
            MappedFields fields = fromLeftSide ? MappedFields{key, ptr} : MappedFields{ptr, key};
            return ReadsWholeSide(fields.to) ? fields : MappedFields{};
        }
        case kLinkObjectPtr: {
            // From the target each record is looked up among the pointers; the other way the
            // pointer is read straight.
            if (!fromLeftSide) return {};
            auto* pointer = static_cast<I_FieldEx*>(link.QueryInterface(I_FieldEx::kIID));
            return ReadsWholeSide(pointer) ? MappedFields{nullptr, pointer} : MappedFields{};
        }
        default:
            return {};
    }
}

}  // namespace

JoinPartners::JoinPartners(smart_ptr<I_Link> link, JoinLookup lookup, smart_ptr<BitSet> selection)
    : mLink(std::move(link)), mLookup(std::move(lookup)), mSelection(std::move(selection)) {
    if (!mLink || !mSelection || !mLookup.from || !mLookup.to) return;
    const MappedFields fields = FieldsToMap(*mLink, mLookup);
    if (fields.to) mMap = std::make_unique<JoinKeyMap>(fields.from, *fields.to, *mSelection);
}

JoinPartners::~JoinPartners() = default;

std::span<const RecID> JoinPartners::Find(RecID rec) {
    mFound.clear();
    if (rec == 0 || !mSelection || !mLink) return {};
    if (mMap) {
        mMap->Find(rec, mFound);
        return mFound;
    }
    const smart_ptr<ArraySet> linked = mLink->FindLinked(rec, mLookup.from, mLookup.to, mLookup.fromRight);
    if (!linked) return {};
    for (const RecID partner : *linked)
        if (mSelection->Include(partner)) mFound.push_back(partner);
    return mFound;
}

}  // namespace kor
