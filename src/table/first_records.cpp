#include "table/first_records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

#include "fields/number_column.h"
#include "index/sort/sort_value_map.h"

namespace kor {

namespace {

// A record's place in the order of one key as one number: NULL is 0 or 2 * 2^64, below or above
// every value as the item puts it, a value 2^64 plus its number made unsigned, and the whole is
// turned over for a descending key.
__extension__ typedef unsigned __int128 OrderKey;

struct Ranked {
    OrderKey key;
    RecID rec;

    bool operator<(const Ranked& other) const noexcept { return key != other.key ? key < other.key : rec < other.rec; }
};

// The first records are looked for while they are at most this part of all.
constexpr u64 kLargestPart = 8;

class KeyMaker {
public:
    KeyMaker(const SortItem& item, NumberColumn::EKind kind) noexcept
        : mBias(kind == NumberColumn::EKind::kSigned ? u64(1) << 63 : 0),
          mFlip(item.direction == kSortAscending ? 0 : ~u64(0)),
          mNull((item.get_NullsHigh() ? OrderKey(2) << 64 : OrderKey(0)) ^ Wide(mFlip)),
          mValueHigh(1 ^ mFlip) {}

    OrderKey get_Null() const noexcept { return mNull; }

    // The keys of values share their high half: the low half alone orders them.
    u64 LowOf(u64 value) const noexcept { return value ^ mBias ^ mFlip; }
    OrderKey FromLow(u64 low) const noexcept { return (OrderKey(mValueHigh) << 64) | low; }
    bool IsValue(OrderKey key) const noexcept { return u64(key >> 64) == mValueHigh; }

private:
    static OrderKey Wide(u64 flip) noexcept { return flip != 0 ? ~OrderKey(0) : OrderKey(0); }

    u64 mBias;
    u64 mFlip;
    OrderKey mNull;
    u64 mValueHigh;
};

// The best `count` records offered, in a heap whose top is the last of them.
class BestRecords {
public:
    BestRecords(u32 count, const KeyMaker& keys) : mCount(count), mKeys(keys) { mHeap.reserve(count); }

    // Most records come after the last kept one: one comparison turns them away.
    void Offer(OrderKey key, RecID rec) {
        if (mHeap.size() == mCount && key > mHeap.front().key) return;
        Take({key, rec});
    }
    // The same for a value, by the low half of its key, before its key is made.
    void OfferValue(u64 low, RecID rec) {
        if (low <= mLowBar) TakeValue(low, rec);
    }
    std::vector<Ranked>& get_Records() noexcept { return mHeap; }

private:
    // Out of the walk's loop, which then keeps the bar in a register.
    [[gnu::noinline]] void TakeValue(u64 low, RecID rec) { Offer(mKeys.FromLow(low), rec); }
    void Take(const Ranked& entry) {
        if (mHeap.size() < mCount) {
            mHeap.push_back(entry);
            std::push_heap(mHeap.begin(), mHeap.end());
        } else if (entry < mHeap.front()) {
            std::pop_heap(mHeap.begin(), mHeap.end());
            mHeap.back() = entry;
            std::push_heap(mHeap.begin(), mHeap.end());
        }
        // No value above the last kept one can come in; while it is no value, any may try.
        if (mHeap.size() == mCount && mKeys.IsValue(mHeap.front().key)) mLowBar = u64(mHeap.front().key);
    }

    u32 mCount;
    const KeyMaker& mKeys;
    std::vector<Ranked> mHeap;
    u64 mLowBar = ~u64(0);
};

// The bits of a double as an unsigned number in the order of the values, -0 as 0. False for
// NaN, which has no place among them.
bool OrderBitsOf(double value, u64& bits) noexcept {
    if (std::isnan(value)) return false;
    bits = std::bit_cast<u64>(value == 0 ? 0.0 : value);
    bits = (bits >> 63) != 0 ? ~bits : bits | (u64(1) << 63);
    return true;
}

// Calls `value(low, rec)` with the low half of the key of every record of `records` that has a
// value, and `null(rec)` for each of its NULL ones, which `nulls` holds (or is null). False when
// a value has no order key.
template <class Value, class Null>
bool WalkKeys(const NumberColumn& column, const KeyMaker& keys, const BitSet& records, const BitSet* nulls, Value value,
              Null&& null) {
    bool ordered = true;
    // The visitors hold copies, which the loop keeps in registers.
    const u64 mask = keys.LowOf(0);
    switch (column.get_Kind()) {
        case NumberColumn::EKind::kSigned:
            column.ForEachRecord<i64>(records,
                                      [value, mask](RecID rec, i64 number) { value(u64(number) ^ mask, rec); });
            break;
        case NumberColumn::EKind::kUnsigned:
            column.ForEachRecord<u64>(records, [value, mask](RecID rec, u64 number) { value(number ^ mask, rec); });
            break;
        case NumberColumn::EKind::kReal:
            column.ForEachRecord<double>(records, [value, mask, &ordered](RecID rec, double number) {
                u64 bits = 0;
                if (OrderBitsOf(number, bits))
                    value(bits ^ mask, rec);
                else
                    ordered = false;
            });
            break;
    }
    if (nulls != nullptr) nulls->ForEach_1_Bit(null);
    return ordered;
}

// Orders each run of records equal in the first key, among the first `count`, by the table's sort
// of the other keys. False when that sort leaves out a record of a run.
bool OrderTiesByOtherKeys(I_Table& table, const SortOrder& order, std::vector<Ranked>& ranked, u32 count) {
    SortOrder rest;
    for (u32 i = 2; i <= order.get_Count(); ++i) {
        const SortItem& item = *order.get_Item(i);
        rest.AddItem(item.field, item.fieldIndex, item.direction, item.nulls);
    }
    for (size_t first = 0; first < count && first < ranked.size();) {
        size_t end = first + 1;
        while (end < ranked.size() && ranked[end].key == ranked[first].key) ++end;
        if (end - first > 1) {
            smart_ptr<BitSet> run(new BitSet(table.get_PhysicalRecordCount()));
            for (size_t i = first; i < end; ++i) run->Append(ranked[i].rec);
            const smart_ptr<ArraySet> sorted = table.Sort(smart_ptr<Set>(run), rest);
            if (!sorted || sorted->get_Count() != end - first) return false;
            size_t at = first;
            for (RecID rec : *sorted) ranked[at++].rec = rec;
        }
        first = end;
    }
    return true;
}

}  // namespace

smart_ptr<ArraySet> SortFirstRecords(I_Table& table, const smart_ptr<BitSet>& records, const SortOrder& order,
                                     u32 count) {
    if (!records || order.get_Count() == 0 || count == 0) return nullptr;
    const u32 total = records->get_Count();
    if (u64(count) * kLargestPart > total) return nullptr;
    const SortItem& first = *order.get_Item(1);
    if (first.field == nullptr) return nullptr;
    const smart_ptr<I_FieldEx> field = SortFieldOf(first.field);
    const std::optional<NumberColumn> column = NumberColumn::Of(*field);
    if (!column || !column->Covers(records->FindPrev_1_Bit(records->get_MaxValue()))) return nullptr;
    const smart_ptr<BitSet> nulls = field->get_Nullable() ? field->FindNulls(records) : nullptr;
    const KeyMaker keys(first, column->get_Kind());

    BestRecords heap(count, keys);
    if (!WalkKeys(
            *column, keys, *records, nulls.get(), [best = &heap](u64 low, RecID rec) { best->OfferValue(low, rec); },
            [&](RecID rec) { heap.Offer(keys.get_Null(), rec); }))
        return nullptr;
    std::vector<Ranked>& best = heap.get_Records();
    if (order.get_Count() > 1) {
        // Every record that ties with the last kept one may come before it by the other keys.
        const OrderKey cut = best.front().key;
        std::erase_if(best, [&](const Ranked& entry) { return entry.key == cut; });
        const auto tie = [&](OrderKey key, RecID rec) {
            if (key == cut) best.push_back({key, rec});
        };
        (void)WalkKeys(
            *column, keys, *records, nulls.get(), [&](u64 low, RecID rec) { tie(keys.FromLow(low), rec); },
            [&](RecID rec) { tie(keys.get_Null(), rec); });
    }
    std::sort(best.begin(), best.end());
    if (order.get_Count() > 1 && !OrderTiesByOtherKeys(table, order, best, count)) return nullptr;
    const u32 kept = std::min<u32>(count, static_cast<u32>(best.size()));
    smart_ptr<ArraySet> result(new ArraySet(kept));
    for (u32 i = 0; i < kept; ++i) result->Append(best[i].rec);
    return result;
}

}  // namespace kor
