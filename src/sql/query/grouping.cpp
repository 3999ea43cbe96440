#include "sql/query/grouping.h"

#include <algorithm>
#include <bit>
#include <map>
#include <optional>

#include "expressions/fields/field_node.h"
#include "expressions/functions/links/link_functions.h"
#include "fields/checked_field_value.h"
#include "fields/value_writes.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"

namespace kor::ksql {

namespace {

// Turns the keys of the rows into dense ranks in place: each key becomes the number of distinct
// keys below it, and the count of distinct keys is returned. Keys compare as unsigned numbers.
// A narrow span of keys is ranked through a table, a wide one through a sorted copy.
u64 Densify(std::vector<u64>& keys) {
    if (keys.empty()) return 0;
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    const u64 least = *low, span = *high - *low;
    if (span < std::max<u64>(u64(keys.size()) * 2, 1u << 16)) {
        std::vector<u32> rank(span + 1, 0);
        for (const u64 key : keys) rank[key - least] = 1;
        u32 distinct = 0;
        for (u32& slot : rank) {
            const u32 present = slot;
            slot = distinct;
            distinct += present;
        }
        for (u64& key : keys) key = rank[key - least];
        return distinct;
    }
    std::vector<u64> distinct(keys);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (u64& key : keys) key = u64(std::lower_bound(distinct.begin(), distinct.end(), key) - distinct.begin());
    return distinct.size();
}

// A number as a key that orders as the number does, when compared as unsigned: signed numbers
// with their sign bit flipped, doubles by their bits (negative ones inverted), 0.0 and -0.0 one key.
u64 KeyOf(i64 number) noexcept { return static_cast<u64>(number) ^ (u64(1) << 63); }
u64 KeyOf(u64 number) noexcept { return number; }
u64 KeyOf(double number) noexcept {
    if (number == 0.0) number = 0.0;
    const u64 bits = std::bit_cast<u64>(number);
    return (bits >> 63) != 0 ? ~bits : bits | (u64(1) << 63);
}

// Values that are not numbers, each distinct one kept once, by their own comparison (the
// collation for texts).
struct ByCompare {
    using is_transparent = void;
    bool operator()(const smart_ptr<I_Value>& a, const smart_ptr<I_Value>& b) const { return a->Compare(*b) < 0; }
    bool operator()(const smart_ptr<I_Value>& a, const I_Value* b) const { return a->Compare(*b) < 0; }
    bool operator()(const I_Value* a, const smart_ptr<I_Value>& b) const { return a->Compare(*b) < 0; }
};

// The column of numbers that `item` reads, when it is a plain column of the table whose records
// `rows` are, in ascending order: then it can be walked in record order.
std::optional<NumberColumn> ColumnOfRecords(I_ENode& item, const AggregateRows& rows) {
    const RecordGroups* records = rows.get_RecordGroups();
    const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(smart_ptr<I_ENode>(&item));
    const smart_ptr<I_FieldEx> field = leaf ? query_interface<I_FieldEx>(leaf->get_Field()) : nullptr;
    if (records == nullptr || !records->records || !field || leaf->get_SpecialTag() == kTagPointedField ||
        leaf->get_TriggerAlias() != kAliasNone || field->get_TableEx().get() != records->table.get())
        return std::nullopt;
    return NumberColumn::Of(*field);
}

// Integer keys are grouped through a table of counts over a window of at most twice this many
// values around the first key.
constexpr u64 kDirectSpan = u64(1) << 16;

// The group of each row by an integer column of few distinct values, in the order the ranks
// give: NULL first, then the values ascending. One walk over the column counts each value in
// a window of keys (ordered as unsigned numbers) around the first one; the counts give the
// groups at once. Answers false when a value falls outside the window, which holds any set of
// values that spans less than `kDirectSpan`, or than twice the number of rows (at least 256)
// when that is less.
template <class T>
bool GroupDirectly(const NumberColumn& column, const BitSet& records, u32 rows, std::vector<u32>& groupOf,
                   std::vector<u32>& sizes) {
    const u64 half = std::min<u64>(kDirectSpan, std::max<u64>(2 * u64(rows), 256));
    // Slot 0 holds the NULLs, slot 1 + (key - base) the key.
    std::vector<u32> count(static_cast<size_t>(2 * half) + 1, 0);
    groupOf.assign(rows, 0);
    u64 base = 0, lowest = ~u64(0), highest = 0;
    bool started = false, outside = false;
    column.ForEach<T>(records, [&](u32 position, T value) {
        const u64 key = KeyOf(value);
        if (!started) {
            base = key < half ? 0 : std::min(key - half, ~u64(0) - 2 * half + 1);
            started = true;
        }
        const u64 slot = key - base;
        if (key < base || slot >= 2 * half) {
            outside = true;
            return;
        }
        lowest = std::min(lowest, slot);
        highest = std::max(highest, slot);
        groupOf[position] = static_cast<u32>(slot) + 1;
        ++count[static_cast<size_t>(slot) + 1];
    });
    if (outside) return false;
    // Each slot's group among the slots that hold rows; only the slots between the least and the
    // greatest key can.
    const size_t from = started ? static_cast<size_t>(lowest) + 1 : 1;
    const size_t to = started ? static_cast<size_t>(highest) + 1 : 0;
    u32 taken = 0;
    for (size_t c = from; c <= to; ++c) taken += count[c];
    sizes.clear();
    if (rows != taken) sizes.push_back(rows - taken);
    count[0] = 0;
    for (size_t c = from; c <= to; ++c) {
        const u32 size = count[c];
        count[c] = static_cast<u32>(sizes.size());
        if (size != 0) sizes.push_back(size);
    }
    for (u32& g : groupOf) g = count[g];
    return true;
}

// The rank of every row's value of one grouping item, in the order of the rows: 0 for NULL, then
// 1, 2, ... for the distinct values in ascending order, so that equal values share a rank.
// Returns the number of ranks given out, NULL's included.
u64 RankItem(I_ENode& item, const AggregateRows& rows, std::vector<u64>& ranks) {
    const u32 count = rows.get_RowCount();
    ranks.assign(count, 0);
    std::vector<bool> isNull(count, true);
    const RecordGroups* records = rows.get_RecordGroups();
    const std::optional<NumberColumn> column = ColumnOfRecords(item, rows);
    if (column) {
        // The rows are the records in ascending order: one walk over the column.
        const auto take = [&](u32 position, auto number) {
            ranks[position] = KeyOf(number);
            isNull[position] = false;
        };
        switch (column->get_Kind()) {
            case NumberColumn::EKind::kSigned:
                column->ForEach<i64>(*records->records, take);
                break;
            case NumberColumn::EKind::kUnsigned:
                column->ForEach<u64>(*records->records, take);
                break;
            case NumberColumn::EKind::kReal:
                column->ForEach<double>(*records->records, take);
                break;
        }
    } else {
        ArgumentReader reader(item);
        const ENumberStore store = NumberStoreOf(reader.get_Holder().get_Category());
        std::map<smart_ptr<I_Value>, u32, ByCompare> others;
        for (u32 r = 0; r < count; ++r) {
            const I_Value& value = reader.Read(rows.Row(r + 1));
            if (value.get_IsNull()) continue;
            isNull[r] = false;
            switch (store) {
                case ENumberStore::kSigned:
                    ranks[r] = KeyOf(value.get_LLong());
                    continue;
                case ENumberStore::kUnsigned:
                    ranks[r] = KeyOf(value.get_ULLong());
                    continue;
                case ENumberStore::kReal:
                    ranks[r] = KeyOf(value.get_Double());
                    continue;
                case ENumberStore::kOther:
                    break;
            }
            // A copy only for each distinct value; the key is the order of arrival for now.
            auto at = others.find(&value);
            if (at == others.end()) at = others.emplace(value.Clone(true), u32(others.size())).first;
            ranks[r] = at->second;
        }
        if (!others.empty()) {
            std::vector<u64> byArrival(others.size());
            u64 rank = 0;
            for (const auto& [value, arrival] : others) byArrival[arrival] = rank++;
            for (u32 r = 0; r < count; ++r)
                if (!isNull[r]) ranks[r] = byArrival[ranks[r]];
        }
    }
    // Dense ranks over the values, shifted by one for NULL. A NULL row borrows the least key while
    // the keys are ranked, so that it adds no key of its own and no copy of the keys is needed.
    u64 least = ~u64(0);
    bool anyValue = false;
    for (u32 r = 0; r < count; ++r)
        if (!isNull[r]) {
            least = std::min(least, ranks[r]);
            anyValue = true;
        }
    if (!anyValue) return 1;
    for (u32 r = 0; r < count; ++r)
        if (isNull[r]) ranks[r] = least;
    const u64 distinct = Densify(ranks);
    for (u32 r = 0; r < count; ++r) ranks[r] = isNull[r] ? 0 : ranks[r] + 1;
    return distinct + 1;
}

}  // namespace

smart_ptr<AggregateRows> MakeRecordRows(const smart_ptr<I_TableEx>& table, const ArraySet& records) {
    smart_ptr<AggregateRows> rows(new AggregateRows(records));
    if (table && records.get_IsSorted()) {
        auto groups = std::make_shared<RecordGroups>();
        groups->table = table;
        groups->records = smart_ptr<BitSet>(new BitSet(records.get_MaxValue(), records));
        // Repeated records would stand for several rows: the walks do not serve them.
        if (groups->records->get_Count() == records.get_Count()) rows->put_RecordGroups(std::move(groups));
    }
    return rows;
}

smart_ptr<AggregateRows> MakeRecordRows(const smart_ptr<I_TableEx>& table, const smart_ptr<BitSet>& records,
                                        std::optional<u32> count) {
    smart_ptr<AggregateRows> rows(count ? new AggregateRows(records, *count) : new AggregateRows(records));
    if (table && records) {
        auto groups = std::make_shared<RecordGroups>();
        groups->table = table;
        groups->records = records;
        rows->put_RecordGroups(std::move(groups));
    }
    return rows;
}

void CheckGroupingItem(const smart_ptr<I_ENode>& item) {
    if (dynamic_cast<ENode_Link*>(item.get()) != nullptr)
        throw xFeatureError(0x0A000, String("GROUP BY a link"), String());
}

GroupResult_Builder::GroupResult_Builder(smart_ptr<I_DatabaseEx> database, smart_ptr<AggregateRows> source,
                                         const std::vector<GroupedColumn>& columns,
                                         const std::vector<smart_ptr<I_ENode>>& groupBy)
    : mDatabase(std::move(database)), mSource(std::move(source)), mColumns(columns), mGroupBy(groupBy) {
    if (!mSource) mSource = smart_ptr<AggregateRows>(new AggregateRows(1));
}

smart_ptr<I_TableEx> GroupResult_Builder::Build() {
    for (const smart_ptr<I_ENode>& item : mGroupBy) CheckGroupingItem(item);
    if (mGroupBy.empty()) {
        mSortedRows = mSource;
        CreateResultTable(1);
        BindAggregates();
        FillRow(1, mSource->get_RowCount());
        return mResult;
    }
    SortForGrouping();
    CreateResultTable(static_cast<u32>(mGroupStarts.size()));
    if (mGroupStarts.empty()) return mResult;
    BindAggregates();
    const u32 rows = mSortedRows->get_RowCount();
    for (size_t g = 0; g < mGroupStarts.size(); ++g) {
        const u32 last = g + 1 < mGroupStarts.size() ? mGroupStarts[g + 1] - 1 : rows;
        FillRow(mGroupStarts[g], last, g < mFirstRecords.size() ? &mFirstRecords[g] : nullptr);
    }
    return mResult;
}

bool GroupResult_Builder::GroupBySmallDomain() {
    if (mGroupBy.size() != 1) return false;
    const RecordGroups* records = mSource->get_RecordGroups();
    const std::optional<NumberColumn> column = ColumnOfRecords(*mGroupBy[0], *mSource);
    if (!column || column->get_Kind() == NumberColumn::EKind::kReal) return false;
    const u32 rows = mSource->get_RowCount();
    std::vector<u32> group, sizes;
    const bool direct = column->get_Kind() == NumberColumn::EKind::kSigned
                            ? GroupDirectly<i64>(*column, *records->records, rows, group, sizes)
                            : GroupDirectly<u64>(*column, *records->records, rows, group, sizes);
    if (!direct) return false;
    PlaceRows(group, sizes);
    return true;
}

void GroupResult_Builder::SortForGrouping() {
    if (GroupBySmallDomain()) return;
    const u32 rows = mSource->get_RowCount();
    // The group of each row: the ranks of its items, combined item after item and made dense
    // again whenever the product of the rank counts would leave 32 bits, so that the combined
    // key stays within 64 bits; groups then come in the order of the items' values. The first
    // item's ranks become the keys themselves, so no second array of keys is alive meanwhile.
    std::vector<u64> key;
    std::vector<u64> ranks;
    u64 groups = 1;
    for (const smart_ptr<I_ENode>& item : mGroupBy) {
        const u64 count = RankItem(*item, *mSource, ranks);
        if (key.empty()) {
            key.swap(ranks);
        } else {
            if (groups > 1 && groups > 0xFFFFFFFFu / count) groups = Densify(key);
            for (u32 r = 0; r < rows; ++r) key[r] = key[r] * count + ranks[r];
        }
        groups *= count;
    }
    ranks = std::vector<u64>();
    key.resize(rows, 0);
    const u32 groupCount = static_cast<u32>(Densify(key));
    // Dense groups fit 32 bits: the wide keys go before the rows are placed.
    std::vector<u32> group(key.begin(), key.end());
    key = std::vector<u64>();

    std::vector<u32> sizes(groupCount, 0);
    for (const u32 g : group) ++sizes[g];
    PlaceRows(group, sizes);
}

void GroupResult_Builder::PlaceRows(std::vector<u32>& group, const std::vector<u32>& sizes) {
    const u32 rows = mSource->get_RowCount();
    const u32 groupCount = static_cast<u32>(sizes.size());
    mGroupStarts.assign(groupCount, 1);
    for (u32 g = 1; g < groupCount; ++g) mGroupStarts[g] = mGroupStarts[g - 1] + sizes[g - 1];
    const RecordGroups* records = mSource->get_RecordGroups();
    if (records != nullptr && records->records) {
        // Rows of one table's records in ascending order keep their groups for the aggregates'
        // walks, and the first record of each group for the columns read at a group's first row.
        // The rows in group order are listed only for an aggregate that reads them one by one.
        auto grouped = std::make_shared<RecordGroups>();
        grouped->table = records->table;
        grouped->records = records->records;
        grouped->groupOf = std::move(group);
        grouped->starts = mGroupStarts;
        mFirstRecords.assign(groupCount, 0);
        u32 r = 0;
        grouped->records->ForEach_1_Bit([&](RecID rec) {
            RecID& first = mFirstRecords[grouped->groupOf[r++]];
            if (first == 0) first = rec;
        });
        const std::shared_ptr<const RecordGroups> shared = std::move(grouped);
        mSortedRows = smart_ptr<AggregateRows>(new AggregateRows(rows, [shared](std::vector<RecID>& sorted) {
            // A counting sort by group keeps the rows of a group in their order.
            sorted.resize(shared->groupOf.size());
            std::vector<u32> next(shared->starts);
            for (u32& at : next) --at;
            u32 row = 0;
            shared->records->ForEach_1_Bit([&](RecID rec) { sorted[next[shared->groupOf[row++]]++] = rec; });
        }));
        mSortedRows->put_RecordGroups(shared);
        return;
    }
    const u32 width = mSource->get_Width();
    mSortedRows = smart_ptr<AggregateRows>(new AggregateRows(width));
    std::vector<RecID>& sorted = mSortedRows->RecIDsForChange();
    sorted.resize(static_cast<size_t>(rows) * width);
    const std::vector<RecID>& source = mSource->get_RecIDs();
    std::vector<u32> next(mGroupStarts);
    for (u32& at : next) --at;
    for (u32 r = 0; r < rows; ++r) {
        const u32 to = next[group[r]]++;
        std::copy_n(source.begin() + static_cast<size_t>(r) * width, width,
                    sorted.begin() + static_cast<size_t>(to) * width);
    }
}

void GroupResult_Builder::CreateResultTable(u32 estimate) {
    mResult = mDatabase->CreateTableEx(String(), kTableDerived, estimate > kRamRowLimit ? kStorageDefault : kStorageRAM,
                                       kTableStorageSeparate);
    for (const GroupedColumn& column : mColumns) {
        u16 flag = 0;
        u32 length = 0;
        VALUE_TYPE type = column.expression->get_FieldType(flag, length);
        // A plain unsigned 64-bit column keeps its type: in a signed column its upper half would
        // read as negative numbers.
        // A plain binary column keeps its type and length, so that the key keeps its bytes.
        if (const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(column.expression); leaf && leaf->get_Field()) {
            const VALUE_TYPE own = leaf->get_Field()->get_Type();
            if (type == kTypeLLong && own == kTypeULLong) type = kTypeULLong;
            if (own == kTypeFixedBinary || own == kTypeVarBinary) {
                type = own;
                length = leaf->get_Field()->get_MaxLength();
            }
            // A BLOB or Picture key shows its data as text, of any length.
            if (own == kTypeBLOB || own == kTypePicture) type = kTypeText;
        }
        smart_ptr<I_PropertyContainer> properties;
        if (type == kTypeString || type == kTypeVarChar || type == kTypeFixedBinary || type == kTypeVarBinary) {
            properties = new PropertyContainer;
            properties->Add(new Prop_MaxLen(std::max<u32>(length, 1)));
        }
        mResult->AddField(column.name, type, kFieldNullable, properties);
    }
}

void GroupResult_Builder::BindAggregates() {
    mReaders.clear();
    for (const GroupedColumn& column : mColumns) {
        I_ENode& expression = *column.expression;
        if (expression.IsAggregate()) expression.put_AggregateInput(mSortedRows);
        mReaders.push_back(dynamic_cast<ENode_Func_Agr*>(&expression) != nullptr
                               ? nullptr
                               : std::make_unique<ArgumentReader>(expression));
    }
}

void GroupResult_Builder::FillRow(u32 first, u32 last, const RecID* firstRecord) {
    mResult->SetBlank(kKeepOldValue);
    const std::vector<RecID> none(mSortedRows->get_Width(), 0);
    // Only an expression of a column reads a row: a select list of aggregates lists no rows.
    std::span<const RecID> row;
    bool haveRow = false;
    for (size_t c = 0; c < mColumns.size(); ++c) {
        I_ENode& expression = *mColumns[c].expression;
        const smart_ptr<I_Field> field = mResult->get_Field(static_cast<u16>(c + 1));
        // An aggregate computes the group now; an expression over one reads it afterwards.
        if (expression.IsAggregate()) expression.BindAggregate(first, last);
        smart_ptr<I_Value> result;
        const I_Value* value = nullptr;
        if (mReaders[c]) {
            if (!haveRow) {
                row = last == 0                ? std::span<const RecID>(none)
                      : firstRecord != nullptr ? std::span<const RecID>(firstRecord, 1)
                                               : mSortedRows->Row(first);
                haveRow = true;
            }
            value = &mReaders[c]->Read(row);
        } else {
            result = dynamic_cast<ENode_Func_Agr&>(expression).get_Result();
            value = result.get();
        }
        if (value == nullptr || value->get_IsNull())
            field->put_IsNull(true, kKeepOldValue);
        else if (value->get_Category() == kCategoryLargeObject && field->get_Type() == kTypeText)
            field->get_ValueForChange(kKeepOldValue)->put_String(value->get_String());
        else {
            const smart_ptr<I_Value> own = ValueForCopy(*field, kKeepOldValue);
            I_Value& target = *own;
            // An expression over an aggregate that runs past the largest double is refused, as
            // the same expression over a row's values is.
            if (mReaders[c] && value->get_Category() == kCategoryReal && target.get_Category() == kCategoryReal)
                RequireHeldReal(target, value->get_Double());
            target.Assign(*value);
        }
    }
    mResult->AddRecord();
}

}  // namespace kor::ksql
