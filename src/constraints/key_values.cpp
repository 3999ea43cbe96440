#include "constraints/key_values.h"

#include <algorithm>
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

KeyValues ScanKeyValues(I_FieldEx& field, bool nullsAllowed) {
    const smart_ptr<I_Table> table = field.get_Table();
    const smart_ptr<BitSet> records = table->SelectAllRecords();
    if (!records || records->get_IsEmpty()) return KeyValues::kDistinct;

    const smart_ptr<I_Value> model = field.get_Value();
    std::vector<smart_ptr<I_Value>> values;
    values.reserve(records->get_Count());
    bool nullFound = false;
    records->ForEach_1_Bit([&](RecID rec) {
        if (nullFound) return;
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
    storage.ClearFlags(static_cast<u16>(kMask & ~mBits));
    storage.SetFlags(mBits);
}

void KeyFlags::Restore(I_FldStorage& storage) const {
    RestoreBits(storage);
    if (get_Has(kFieldIndexed))
        storage.Reindex();
    else
        storage.ThrowOutIndex();
}

}  // namespace kor
