#include "sql/query/grouping.h"

#include <algorithm>
#include <numeric>

#include "expressions/functions/links/link_functions.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"

namespace kor::ksql {

namespace {

// The values of one grouping item for every source row, kept so that a sort compares them
// without evaluating again: numbers as plain numbers, other values as copies compared by their
// own comparison (the collation for texts). NULL equals NULL and comes first.
class KeyColumn {
public:
    KeyColumn(I_ENode& item, u32 rows) : mReader(item) {
        mStore = NumberStoreOf(mReader.get_Holder().get_Category());
        mNulls.reserve(rows);
        if (mStore == EStore::kOther)
            mOthers.reserve(rows);
        else
            mNumbers.reserve(rows);
    }

    void Add(std::span<const RecID> row) {
        const I_Value& value = mReader.Read(row);
        const bool isNull = value.get_IsNull();
        mNulls.push_back(isNull);
        switch (mStore) {
            case EStore::kSigned:
                mNumbers.push_back({.i = isNull ? 0 : value.get_LLong()});
                return;
            case EStore::kUnsigned:
                mNumbers.push_back({.u = isNull ? 0 : value.get_ULLong()});
                return;
            case EStore::kReal:
                mNumbers.push_back({.d = isNull ? 0.0 : value.get_Double()});
                return;
            case EStore::kOther:
                mOthers.push_back(isNull ? nullptr : value.Clone(true));
                return;
        }
    }

    // Rows a and b, counted from 0.
    int Compare(u32 a, u32 b) const {
        if (mNulls[a] || mNulls[b]) return static_cast<int>(mNulls[b]) - static_cast<int>(mNulls[a]);
        switch (mStore) {
            case EStore::kSigned:
                return Order(mNumbers[a].i, mNumbers[b].i);
            case EStore::kUnsigned:
                return Order(mNumbers[a].u, mNumbers[b].u);
            case EStore::kReal:
                return Order(mNumbers[a].d, mNumbers[b].d);
            case EStore::kOther:
                break;
        }
        return mOthers[a]->Compare(*mOthers[b]);
    }

private:
    using EStore = ENumberStore;
    union Number {
        i64 i;
        u64 u;
        double d;
    };
    template <class T>
    static int Order(T a, T b) noexcept {
        return a < b ? -1 : (b < a ? 1 : 0);
    }

    ArgumentReader mReader;
    EStore mStore = EStore::kOther;
    std::vector<bool> mNulls;
    std::vector<Number> mNumbers;
    std::vector<smart_ptr<I_Value>> mOthers;
};

}  // namespace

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
        FillRow(mGroupStarts[g], last);
    }
    return mResult;
}

void GroupResult_Builder::SortForGrouping() {
    const u32 rows = mSource->get_RowCount();
    std::vector<KeyColumn> keys;
    keys.reserve(mGroupBy.size());
    for (const smart_ptr<I_ENode>& item : mGroupBy) keys.emplace_back(*item, rows);
    for (u32 r = 1; r <= rows; ++r)
        for (KeyColumn& key : keys) key.Add(mSource->Row(r));
    const auto compare = [&keys](u32 a, u32 b) {
        for (const KeyColumn& key : keys)
            if (const int order = key.Compare(a, b)) return order;
        return 0;
    };
    std::vector<u32> order(rows);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) { return compare(a, b) < 0; });
    mSortedRows = smart_ptr<AggregateRows>(new AggregateRows(mSource->get_Width()));
    mSortedRows->Reserve(rows);
    mGroupStarts.clear();
    for (u32 p = 0; p < rows; ++p) {
        mSortedRows->AppendRow(mSource->Row(order[p] + 1));
        if (p == 0 || compare(order[p - 1], order[p]) != 0) mGroupStarts.push_back(p + 1);
    }
}

void GroupResult_Builder::CreateResultTable(u32 estimate) {
    mResult = mDatabase->CreateTableEx(String(), kTableDerived, estimate > kRamRowLimit ? kStorageDefault : kStorageRAM,
                                       kTableStorageSeparate);
    for (const GroupedColumn& column : mColumns) {
        u16 flag = 0;
        u32 length = 0;
        const VALUE_TYPE type = column.expression->get_FieldType(flag, length);
        smart_ptr<I_PropertyContainer> properties;
        if (type == kTypeString || type == kTypeVarChar) {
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

void GroupResult_Builder::FillRow(u32 first, u32 last) {
    mResult->SetBlank(kKeepOldValue);
    const std::vector<RecID> none(mSortedRows->get_Width(), 0);
    const std::span<const RecID> row = last == 0 ? std::span<const RecID>(none) : mSortedRows->Row(first);
    for (size_t c = 0; c < mColumns.size(); ++c) {
        I_ENode& expression = *mColumns[c].expression;
        const smart_ptr<I_Field> field = mResult->get_Field(static_cast<u16>(c + 1));
        // An aggregate computes the group now; an expression over one reads it afterwards.
        if (expression.IsAggregate()) expression.BindAggregate(first, last);
        smart_ptr<I_Value> result;
        const I_Value* value = nullptr;
        if (mReaders[c]) {
            value = &mReaders[c]->Read(row);
        } else {
            result = dynamic_cast<ENode_Func_Agr&>(expression).get_Result();
            value = result.get();
        }
        if (value == nullptr || value->get_IsNull())
            field->put_IsNull(true, kKeepOldValue);
        else
            field->get_ValueForChange(kKeepOldValue)->Assign(*value);
    }
    mResult->AddRecord();
}

}  // namespace kor::ksql
