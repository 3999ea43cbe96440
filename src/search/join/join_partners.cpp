#include "search/join/join_partners.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fields/search_keys.h"
#include "kor/field.h"
#include "kshared/values/value_string.h"

namespace kor {

// One pair of fields of a link on values: a lookup reads `from` and compares with `to`.
struct JoinFieldPair {
    I_FieldEx* from;
    I_FieldEx* to;
};

// Value to RecIDs over the selected records of the first pair's field. Whole-number fields keep
// their values as numbers; every other type keeps a copy of each value, in the field's own
// order. The records found through the first pair are sifted by the others, value by value.
class JoinKeyMap {
public:
    JoinKeyMap(const std::vector<JoinFieldPair>& pairs, const BitSet& selection);

    void Find(RecID rec, std::vector<RecID>& found);

private:
    // A further pair: the key that the current lookup wants and a value to read into.
    struct Sift {
        JoinFieldPair fields;
        smart_ptr<I_Value> fromValue;
        smart_ptr<I_Value> stored;
        smart_ptr<I_Value> key;
    };
    // False when a further pair's key of `rec` names nothing.
    bool PrepareSifts(RecID rec);
    bool PassesSifts(RecID candidate);
    void FindFirstPair(RecID rec, std::vector<RecID>& found);

    // The key of record `rec` in the type of the map's field; null when it names nothing.
    smart_ptr<I_Value> KeyOf(RecID rec);

    I_FieldEx& mFrom;
    I_FieldEx& mTo;
    smart_ptr<I_Value> mFromValue;
    bool mWhole;
    bool mFromWhole;
    std::vector<std::pair<WideInt, RecID>> mNumbers;
    std::vector<std::pair<smart_ptr<I_Value>, RecID>> mValues;
    std::vector<Sift> mSifts;
};

namespace {

bool IsWhole(VALUE_TYPE type) {
    WideInt min, max;
    return IntegerLimitsOf(type, min, max);
}

bool IsNaN(const I_Value& value) { return value.get_Category() == kCategoryReal && std::isnan(value.get_Double()); }

}  // namespace

JoinKeyMap::JoinKeyMap(const std::vector<JoinFieldPair>& pairs, const BitSet& selection)
    : mFrom(*pairs.front().from),
      mTo(*pairs.front().to),
      mFromValue(mFrom.get_Value()->Clone(false)),
      mWhole(IsWhole(mTo.get_Type())),
      mFromWhole(mWhole && IsWhole(mFrom.get_Type())) {
    for (size_t i = 1; i < pairs.size(); ++i)
        mSifts.push_back(
            {pairs[i], pairs[i].from->get_Value()->Clone(false), pairs[i].to->get_Value()->Clone(false), nullptr});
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
    mFrom.ReadRecValue(rec, mFromValue);
    return MatchingKey(mTo, mFromValue);
}

bool JoinKeyMap::PrepareSifts(RecID rec) {
    for (Sift& sift : mSifts) {
        sift.fields.from->ReadRecValue(rec, sift.fromValue);
        sift.key = MatchingKey(*sift.fields.to, sift.fromValue);
        if (!sift.key) return false;
    }
    return true;
}

bool JoinKeyMap::PassesSifts(RecID candidate) {
    for (Sift& sift : mSifts) {
        sift.fields.to->ReadRecValue(candidate, sift.stored);
        if (sift.stored->get_IsNull() || SmartCompare(sift.stored.get(), sift.key.get()) != 0) return false;
    }
    return true;
}

void JoinKeyMap::Find(RecID rec, std::vector<RecID>& found) {
    if (!PrepareSifts(rec)) return;
    const size_t first = found.size();
    FindFirstPair(rec, found);
    if (mSifts.empty()) return;
    found.erase(std::remove_if(found.begin() + first, found.end(), [this](RecID r) { return !PassesSifts(r); }),
                found.end());
}

void JoinKeyMap::FindFirstPair(RecID rec, std::vector<RecID>& found) {
    if (mWhole) {
        WideInt key;
        if (mFromWhole) {
            mFrom.ReadRecValue(rec, mFromValue);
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

I_FieldEx* FieldExOf(const smart_ptr<I_Field>& field) {
    return field ? static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID)) : nullptr;
}

// Without an index the field's search reads every record, except on the RecID pseudo-field.
bool ReadsWholeSide(const I_FieldEx* field) {
    return field && !field->get_Indexed() && field->get_Type() != kTypeRecID;
}

// The pairs of fields of a link on values, each oriented from the side a lookup comes from, when
// each lookup would read every record of the other side; else none. Binary links and ObjectPtr
// fields (which are always indexed) answer from their own stores.
std::vector<JoinFieldPair> FieldsToMap(I_Link& link, const JoinLookup& lookup) {
    if (link.get_LinkType() != kLinkOnValues) return {};
    const auto* values = static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kIID));
    if (!values) return {};
    const bool fromLeftSide = lookup.from == lookup.to ? !lookup.fromRight : lookup.from == link.get_Table(kLeftSide);
    std::vector<JoinFieldPair> pairs;
    for (u16 i = 1; i <= values->get_FieldCount(); ++i) {
        I_FieldEx* key = FieldExOf(values->get_KeyField(i));
        I_FieldEx* ptr = FieldExOf(values->get_PtrField(i));
        if (!key || !ptr) return {};
        pairs.push_back(fromLeftSide ? JoinFieldPair{key, ptr} : JoinFieldPair{ptr, key});
        // One index on the other side answers the link without reading that side whole.
        if (!ReadsWholeSide(pairs.back().to)) return {};
    }
    return pairs;
}

}  // namespace

JoinPartners::JoinPartners(smart_ptr<I_Link> link, JoinLookup lookup, smart_ptr<BitSet> selection, bool fromSelection)
    : mLink(std::move(link)), mLookup(std::move(lookup)), mSelection(std::move(selection)) {
    if (!mLink || !mSelection || !mLookup.from || !mLookup.to) return;
    if (fromSelection) {
        mFromSelection = true;
        JoinPartners back(mLink, {mLookup.to, mLookup.from, !mLookup.fromRight}, mLookup.from->SelectAllRecords());
        mSelection->ForEach_1_Bit([&](RecID partner) {
            for (const RecID rec : back.Find(partner)) mFoundFromSelection.emplace_back(rec, partner);
        });
        std::sort(mFoundFromSelection.begin(), mFoundFromSelection.end());
        return;
    }
    const std::vector<JoinFieldPair> pairs = FieldsToMap(*mLink, mLookup);
    if (!pairs.empty()) mMap = std::make_unique<JoinKeyMap>(pairs, *mSelection);
}

JoinPartners::~JoinPartners() = default;

std::span<const RecID> JoinPartners::Find(RecID rec) {
    mFound.clear();
    if (rec == 0 || !mSelection || !mLink) return {};
    if (mFromSelection) {
        auto at =
            std::lower_bound(mFoundFromSelection.begin(), mFoundFromSelection.end(), std::pair<RecID, RecID>(rec, 0));
        for (; at != mFoundFromSelection.end() && at->first == rec; ++at) mFound.push_back(at->second);
        return mFound;
    }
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

bool TextsCollateAlike(const I_Value& a, const I_Value& b) {
    const auto* textA = dynamic_cast<const Value_string*>(&a);
    const auto* textB = dynamic_cast<const Value_string*>(&b);
    if (!textA || !textB) return false;
    const I_Collator* collatorA = textA->get_Collator();
    const I_Collator* collatorB = textB->get_Collator();
    if (!collatorA || !collatorB) return collatorA == collatorB;
    return collatorA->IsEqual(collatorB);
}

bool LooksUpAlikeBothWays(I_Link& link) {
    if (link.get_LinkType() != kLinkOnValues) return true;
    const auto* values = static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kIID));
    if (!values) return true;
    for (u16 i = 1; i <= values->get_FieldCount(); ++i) {
        const smart_ptr<I_Field> key = values->get_KeyField(i);
        const smart_ptr<I_Field> ptr = values->get_PtrField(i);
        if (!key || !ptr) return false;
        const VALUE_TYPE keyType = key->get_Type(), ptrType = ptr->get_Type();
        if (IsWhole(keyType) && IsWhole(ptrType)) continue;
        const bool keyText = key->get_Value()->get_Category() == kCategoryString;
        const bool ptrText = ptr->get_Value()->get_Category() == kCategoryString;
        if (keyText || ptrText) {
            if (keyText && ptrText && TextsCollateAlike(*key->get_Value(), *ptr->get_Value())) continue;
            return false;
        }
        if (keyType != ptrType) return false;
    }
    return true;
}

}  // namespace kor
