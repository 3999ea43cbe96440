/*
 * Gives the key constraints the value a write is about to store, a test of the values already
 * stored, and a way back to the field's earlier flags. The scan gathers the values in memory and
 * sorts them, so that equal ones become neighbours and one more pass finds a duplicate. A refused
 * NULL is reported before any sorting, so `kNull` is the answer even when duplicates exist too.
 */
#include "constraints/key_values.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "kor/method.h"
#include "kor/table.h"
#include "kshared/sets/bit_set.h"

namespace kor {

smart_ptr<I_Value> ValueBeingWritten(I_FieldEx& field) {
    smart_ptr<I_Value> current = field.get_Value();
    if (!field.get_IsMethod()) return current;
    const smart_ptr<I_Method> method = field.get_Method();
    if (!method) return current;
    smart_ptr<I_Value> computed = current->Clone(false);
    // RecID 0: the formula's leaves read the fields' current values, the record as it will be
    // written. (With the values marked present they would read those before the change.)
    method->CalculateValue(0, computed);
    return computed;
}

namespace {

// Integers are read into one value and kept as plain numbers: no object for each record, and
// a sort without virtual calls. Their order is that of the values' own comparison.
template <class Number>
KeyValues ScanIntegers(I_FieldEx& field, const BitSet& records, bool nullsAllowed) {
    const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    std::vector<Number> numbers;
    numbers.reserve(records.get_Count());
    bool nullFound = false;
    records.ForEach_1_Bit([&](RecID rec) {
        // The walk goes on over the remaining records, so after the first refused NULL each is
        // passed over without a read.
        if (nullFound) return;
        field.ReadRecValue(rec, value);
        if (!value->get_IsNull()) {
            // Unsigned values above the signed range keep their order only when read as unsigned.
            if constexpr (std::is_signed_v<Number>)
                numbers.push_back(value->get_LLong());
            else
                numbers.push_back(value->get_ULLong());
        } else if (!nullsAllowed) {
            nullFound = true;
        }
    });
    if (nullFound) return KeyValues::kNull;
    std::sort(numbers.begin(), numbers.end());
    // The values 7, 3, 7 sort to 3, 7, 7; the neighbouring sevens give `kDuplicate`.
    return std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end() ? KeyValues::kDistinct
                                                                               : KeyValues::kDuplicate;
}

}  // namespace

KeyValues ScanKeyValues(I_FieldEx& field, bool nullsAllowed) {
    const smart_ptr<I_Table> table = field.get_Table();
    const smart_ptr<BitSet> records = table->SelectAllRecords();
    if (!records || records->get_IsEmpty()) return KeyValues::kDistinct;

    const smart_ptr<I_Value> model = field.get_Value();
    if (model->get_Category() == kCategorySigned) return ScanIntegers<i64>(field, *records, nullsAllowed);
    if (model->get_Category() == kCategoryUnsigned) return ScanIntegers<u64>(field, *records, nullsAllowed);
    std::vector<smart_ptr<I_Value>> values;
    values.reserve(records->get_Count());
    bool nullFound = false;
    records->ForEach_1_Bit([&](RecID rec) {
        if (nullFound) return;
        // Each record needs its own clone, since the vector keeps pointers: with one shared value,
        // every entry would show the last record read.
        smart_ptr<I_Value> value = model->Clone(false);
        field.ReadRecValue(rec, value);
        if (!value->get_IsNull())
            values.push_back(std::move(value));
        else if (!nullsAllowed)
            nullFound = true;
    });
    if (nullFound) return KeyValues::kNull;

    std::sort(values.begin(), values.end(),
              [](const smart_ptr<I_Value>& a, const smart_ptr<I_Value>& b) { return a->Compare(*b) < 0; });
    const auto twin = std::adjacent_find(
        values.begin(), values.end(),
        [](const smart_ptr<I_Value>& a, const smart_ptr<I_Value>& b) { return a->Compare(*b) == 0; });
    return twin == values.end() ? KeyValues::kDistinct : KeyValues::kDuplicate;
}

void KeyFlags::RestoreBits(I_FldStorage& storage) const {
    // Bits outside the mask stay as they are. If only Nullable was set before, Indexed and Unique
    // are cleared and Nullable is set again.
    storage.ClearFlags(static_cast<u16>(kMask & ~mBits));
    storage.SetFlags(mBits);
}

void KeyFlags::Restore(I_FldStorage& storage) const {
    // The bits go back first, because they say whether the index is to be unique or plain.
    RestoreBits(storage);
    if (get_Has(kFieldIndexed))
        storage.Reindex();
    else
        storage.ThrowOutIndex();
}

}  // namespace kor
