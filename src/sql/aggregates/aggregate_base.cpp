/*
 * Gathers what SQL aggregates share: the rows of their input, the argument's value for a row, the
 * totals of a group and the result handed on. put_AggregateInput sets the rows, which may stay
 * unlisted until needed, and BindAggregate then names a span of rows counted from 1 and computes
 * it. Sums of a plain number column come from a walk over the records when the span is exactly one
 * group, and otherwise from the rows; a null answer means that neither way serves. The outcome
 * passes through put_Result, and the typed getters read it from there.
 */
#include "sql/aggregates/aggregate_base.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "expressions/fields/field_node.h"
#include "fields/value_writes.h"
#include "kshared/io/stream.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_factory.h"
#include "kshared/values/value_string.h"
#include "sql/core/sql_errors.h"

namespace kor::ksql {

AggregateRows::AggregateRows(const ArraySet& records) : mWidth(1), mRecIDs(records.begin(), records.end()) {}

// The lister holds its own reference to the set, so CountPending may drop `mUncounted` while the
// rows are still to be listed. The lambda has to copy the pointer before the last line moves it
// away. A null or empty set leaves no lister and so no rows.
AggregateRows::AggregateRows(smart_ptr<BitSet> records) : mWidth(1) {
    if (!records || records->get_IsEmpty()) return;
    mPending = [records](std::vector<RecID>& rows) {
        records->ForEach_1_Bit([&rows](RecID rec) { rows.push_back(rec); });
    };
    mUncounted = std::move(records);
}

// A count known beforehand spares counting the bits, so the set is released from `mUncounted` at
// once. The count is taken as given, and ignored for a null or empty set.
AggregateRows::AggregateRows(smart_ptr<BitSet> records, u32 count) : AggregateRows(std::move(records)) {
    if (!mPending) return;
    mPendingCount = count;
    mUncounted = nullptr;
}

// Needs `mUncounted` to be set, as it is read without a test. Clearing it afterwards marks the
// count as known; the lister keeps the set alive for itself.
void AggregateRows::CountPending() const noexcept {
    mPendingCount = mUncounted->get_Count();
    mUncounted = nullptr;
}

AggregateRows::AggregateRows(u32 count, Lister list) : mWidth(1), mPendingCount(count) {
    if (count != 0) mPending = std::move(list);
}

// A width of 0 is taken as 1, so that a row has at least one place for a record. With a count of 0
// the lister is dropped and never called.
AggregateRows::AggregateRows(u32 width, u32 count, Lister list, std::shared_ptr<const RecordCounts> counts)
    : mWidth(width == 0 ? 1 : width), mPendingCount(count), mCounts(std::move(counts)) {
    if (count != 0) mPending = std::move(list);
}

// The lister is taken out before it runs, so it serves once. `mPending` is then cleared by hand
// because a moved-from std::function is left in an unspecified state and might still test as set.
// Room is reserved only at width 1, where the rows and the record IDs are equal in number.
void AggregateRows::ListRows() const {
    mRecIDs.clear();
    if (mWidth == 1) mRecIDs.reserve(get_RowCount());
    const Lister list = std::move(mPending);
    mPending = nullptr;
    list(mRecIDs);
}

// Keeps `mRecIDs` a multiple of the width: a short row is filled up with 0, which stands for no
// record, and a long one is cut. At width 3 the row {7, 9} is stored as 7, 9, 0.
void AggregateRows::AppendRow(std::span<const RecID> row) {
    const size_t at = mRecIDs.size();
    mRecIDs.resize(at + mWidth, 0);
    std::copy_n(row.begin(), std::min<size_t>(row.size(), mWidth), mRecIDs.begin() + at);
}

// Only a value that starts as NULL gets the nullable flag. That is why put_NullResult asks a
// prototype's copy whether it is nullable before setting it to NULL.
smart_ptr<I_Value> MakeResultValue(VALUE_TYPE type, bool isNull) {
    const u32 flags = isNull ? kValueNullable : kValueFlagsNone;
    smart_ptr<I_Value> value = type == kTypeDate || type == kTypeTime || type == kTypeDateTime
                                   ? internal::CreateValue(type, flags, nullptr)
                                   : internal::CreateValue(type, flags);
    if (isNull) value->put_IsNull(true);
    return value;
}

namespace {

// Adds one value of a column to the totals of its group: i64, u64 or double by the column's kind.
template <class T>
void AddToTotals(AggregateTotals& total, T value) noexcept {
    // The test for double must come first: std::is_signed_v is true for double as well, so a real
    // would otherwise be added as a signed integer and lose its fraction.
    if constexpr (std::is_same_v<T, double>)
        total.real += value;
    else if constexpr (std::is_signed_v<T>)
        total.AddSigned(value);
    else
        total.AddUnsigned(value);
    ++total.count;
}

// Totals of integers added whole in 128 bits: their 64 bits read as `T` (i64 or u64) wrap as
// adding one value at a time wraps them, and the carries are those that adding counts.
template <class T>
AggregateTotals WholeSumTotals(WideInt sum, u64 count) noexcept {
    AggregateTotals totals;
    totals.integer = static_cast<u64>(sum);
    // A carry is each 2^64 by which the whole sum differs from its low 64 bits read as `T`. A
    // signed sum of 2^63 reads back as -2^63, so the difference is 2^64 and the carries are 1; the
    // same sum as u64 reads back as itself, with 0 carries.
    totals.carries = static_cast<i32>((sum - static_cast<WideInt>(static_cast<T>(totals.integer))) >> 64);
    totals.count = static_cast<u32>(count);
    return totals;
}

// The plain column an argument stands for: a leaf over its own table's field, read as stored.
// A field reached through a link, or an OLD or NEW value of a trigger, is an expression.
ENode_Field* PlainColumn(const smart_ptr<I_ENode>& argument) {
    auto* leaf = dynamic_cast<ENode_Field*>(argument.get());
    if (leaf == nullptr || !leaf->get_Field()) return nullptr;
    if (leaf->get_SpecialTag() == kTagPointedField || leaf->get_TriggerAlias() != kAliasNone) return nullptr;
    return leaf;
}

// The one table whose columns an expression reads, or null for none or several.
smart_ptr<I_TableEx> OnlyTableOf(I_ENode& expression) {
    smart_ptr<ArrayOfSmartPtrs<I_Field>> fields(new ArrayOfSmartPtrs<I_Field>());
    expression.CollectFields(fields);
    smart_ptr<I_Table> table;
    for (const smart_ptr<I_Field>& field : *fields) {
        const smart_ptr<I_Table> own = field->get_Table();
        if (table && own != table) return nullptr;
        table = own;
    }
    return query_interface<I_TableEx>(table);
}

// Each holder starts as NULL and nullable, ready to be refilled row after row. Kinds without a
// number or date form, the unknown one included, are held as text.
smart_ptr<I_Value> HolderOfKind(ENodeDataType kind) {
    switch (kind) {
        case kDataInteger:
            return MakeResultValue(kTypeLLong, true);
        case kDataDouble:
            return MakeResultValue(kTypeDouble, true);
        case kDataDateTime:
            return MakeResultValue(kTypeDateTime, true);
        case kDataDate:
            return MakeResultValue(kTypeDate, true);
        case kDataTime:
            return MakeResultValue(kTypeTime, true);
        case kDataString:
        case kDataUnknown:
            break;
    }
    return smart_ptr<I_Value>(new Value_text_null());
}

}  // namespace

// Chooses once how all rows will be read. A plain column gets a holder cloned from the field's own
// value, so that it has the column's exact type and the record is read straight into it. Anything
// else is evaluated as an expression into a holder chosen by its data type.
ArgumentReader::ArgumentReader(I_ENode& argument) : mArgument(argument) {
    const smart_ptr<I_ENode> node(&argument);
    if (ENode_Field* leaf = PlainColumn(node)) {
        const smart_ptr<I_Field> field = leaf->get_Field();
        mFieldEx = query_interface<I_FieldEx>(field).get();
        if (mFieldEx != nullptr) {
            mJoinIndex = leaf->get_JoinIndex();
            mHolder = field->get_Value()->Clone(false);
            mHolder->put_IsNull(true);
            return;
        }
    }
    mKind = argument.get_DataType();
    // An expression of unsigned 64-bit values (COALESCE(u, 0), u >> 1) is held as one, so that
    // a value from 2^63 on counts as itself and not as its negative bits.
    mUnsigned = mKind == kDataInteger && GivesUnsigned64(argument);
    mHolder = mUnsigned ? MakeResultValue(kTypeULLong, true) : HolderOfKind(mKind);
    mHolder->put_IsNull(true);
}

// Answers a reference to the one holder, which the next call overwrites, so a caller that keeps a
// value must clone it. For a plain column the join index counts from 1: in the row {7, 0, 12},
// index 3 reads record 12, while index 2 finds 0 and gives NULL, as does an index outside the row.
const I_Value& ArgumentReader::Read(std::span<const RecID> row) {
    if (mFieldEx != nullptr) {
        RecID rec = 0;
        if (row.size() == 1)
            rec = row[0];
        else if (mJoinIndex >= 1 && mJoinIndex <= row.size())
            rec = row[mJoinIndex - 1];
        if (rec == 0)
            mHolder->put_IsNull(true);
        else
            mFieldEx->ReadRecValue(rec, mHolder);
        return *mHolder;
    }
    // A row of one real record can be evaluated by its ID. A joined row, or one without a record,
    // has to be set on the expression first, which is then evaluated with record 0.
    if (row.size() == 1 && row[0] != 0) {
        Evaluate(row[0]);
    } else {
        mArgument.PositionOnRow(row);
        Evaluate(0);
    }
    return *mHolder;
}

// In the cases for numbers and dates, the getter runs before IsNull is asked, because IsNull
// speaks of the value just evaluated. Swapping the two would give a row the NULL state of the one
// before it.
void ArgumentReader::Evaluate(RecID rec) {
    I_Value& holder = *mHolder;
    switch (mKind) {
        case kDataInteger:
        case kDataDateTime: {
            const i64 number = mArgument.get_LLong(rec);
            if (mArgument.IsNull())
                holder.put_IsNull(true);
            else if (mUnsigned)
                holder.put_ULLong(static_cast<u64>(number));
            else
                holder.put_LLong(number);
            return;
        }
        case kDataDate:
        case kDataTime: {
            // A time goes through u32 before it is widened. Without that step a packed value with
            // its top bit set would be sign-extended: -1 must become 4294967295 and not 2^64 - 1.
            const i32 packed = mArgument.get_Long(rec);
            if (mArgument.IsNull())
                holder.put_IsNull(true);
            else if (mKind == kDataTime)
                holder.put_ULLong(static_cast<u32>(packed));
            else
                holder.put_LLong(packed);
            return;
        }
        case kDataDouble: {
            const double number = mArgument.get_Double(rec);
            if (mArgument.IsNull())
                holder.put_IsNull(true);
            else
                holder.put_Double(number);
            return;
        }
        case kDataString:
        case kDataUnknown:
            break;
    }
    const u32 room = mArgument.get_BufferLength(rec);
    // Texts of a bounded length below 2^20 are copied through `mText`, which only grows and so
    // serves row after row without a new allocation. Longer ones, and those whose length is given
    // as 0xFFFFFFFF, are fetched as a String of their own.
    if (room != 0xFFFFFFFFu && room < (1u << 20)) {
        if (mText.size() < room + 1) mText.resize(room + 1);
        const UChar* end = mArgument.CopyString(rec, mText.data(), static_cast<u32>(mText.size()));
        if (mArgument.IsNull())
            holder.put_IsNull(true);
        else
            holder.put_String(mText.data(), end);
        return;
    }
    const std::optional<String> text = mArgument.get_String(rec, kNoLengthLimit);
    if (!text)
        holder.put_IsNull(true);
    else
        holder.put_String(*text);
}

// Dates go with the signed numbers and times with the unsigned ones, matching
// ArgumentReader::Evaluate, which stores a date by put_LLong and a time by put_ULLong.
ENumberStore NumberStoreOf(VALUE_CATEGORY category) noexcept {
    switch (category) {
        case kCategorySigned:
        case kCategoryDate:
        case kCategoryDateTime:
            return ENumberStore::kSigned;
        case kCategoryUnsigned:
        case kCategoryTime:
            return ENumberStore::kUnsigned;
        case kCategoryReal:
            return ENumberStore::kReal;
        default:
            return ENumberStore::kOther;
    }
}

DistinctValues::DistinctValues(const I_Value& prototype) : mStore(NumberStoreOf(prototype.get_Category())) {}

// Answers true the first time a value is seen. Numbers of all three stores share one set of 64-bit
// patterns, which cannot mix them up because `mStore` is fixed for the life of the object.
bool DistinctValues::Take(const I_Value& value) {
    switch (mStore) {
        case EStore::kSigned:
            return mNumbers.insert(static_cast<u64>(value.get_LLong())).second;
        case EStore::kUnsigned:
            return mNumbers.insert(value.get_ULLong()).second;
        case EStore::kReal: {
            double number = value.get_Double();
            if (number == 0.0) number = 0.0;  // one value for 0.0 and -0.0
            return mNumbers.insert(std::bit_cast<u64>(number)).second;
        }
        case EStore::kOther:
            break;
    }
    // The lookup uses the caller's value in place, and only a new value is cloned. The clone is
    // needed because the caller may pass a holder that its next read overwrites.
    if (mOthers.find(&value) != mOthers.end()) return false;
    mOthers.insert(value.Clone(true));
    return true;
}

void* ENode_Func_Agr::QueryInterface(InterfaceID iid) noexcept {
    return InterfaceTableQueryInterface<ENode_Func_Agr, I_ENode, I_Node, I_SqlNode>(this, iid);
}

// The span must be stored before ComputeGroup runs, since the sums below take their rows from it.
void ENode_Func_Agr::BindAggregate(u32 first, u32 last) {
    mFirstRow = first;
    mLastRow = last;
    ComputeGroup();
}

// Everything decided or read for the earlier input is dropped, as it depends on that input's
// groups, width and row count. An object of another type leaves the aggregate without rows.
void ENode_Func_Agr::put_AggregateInput(smart_ptr<I_Unknown> input) {
    mGroupRows = smart_ptr<AggregateRows>(dynamic_cast<AggregateRows*>(input.get()));
    mWalk = EWalk::kUndecided;
    mWalkColumn.reset();
    mWalkTotals.clear();
    mRowRoad = EWalk::kUndecided;
    mRowColumn.reset();
    mDense = false;
    mCounted = false;
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity
    // of a whole column.
    std::vector<u64>().swap(mDenseIntegers);
    std::vector<double>().swap(mDenseReals);
    std::vector<u8>().swap(mDenseNulls);
}

const NumberColumn* ENode_Func_Agr::get_WalkColumn() {
    if (mWalk == EWalk::kUndecided) {
        // The refusal is recorded before the conditions are checked, so a failed check is not
        // repeated for each group. Walking needs the groups to be made of records of the
        // argument's own table, and DISTINCT rules it out because a walk adds every value.
        mWalk = EWalk::kNone;
        const RecordGroups* groups = mGroupRows ? mGroupRows->get_RecordGroups() : nullptr;
        const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(mArgField);
        if (groups != nullptr && groups->records && field && !mDistinct && mArgTable &&
            groups->table.get() == mArgTable.get() && PlainColumn(get_Child(1)) != nullptr) {
            mWalkColumn = NumberColumn::Of(*field);
            if (mWalkColumn) mWalk = EWalk::kReady;
        }
    }
    return mWalk == EWalk::kReady ? &*mWalkColumn : nullptr;
}

// The walk fills the totals of all groups in one pass, so it serves only a span that matches a
// group exactly; any other span is added from its rows. `mWalkedKind` tells the caller which
// member of the totals to read: `real` for reals, `integer` with `carries` for the others.
const AggregateTotals* ENode_Func_Agr::get_WalkedSums() {
    if (get_WalkColumn() == nullptr) return get_RowSums();
    const u32 group = get_WalkGroupIndex();
    if (group == kNoGroup) return get_RowSums();
    mWalkedKind = mWalkColumn->get_Kind();
    // The values of each group are added in record order, which is the order of its rows, so
    // that doubles sum to the same bits as row after row.
    return &TotalsOf(group, [this](std::vector<AggregateTotals>& totals) {
        if (totals.size() == 1) {
            // One group: the totals stay in registers through the walk; integers are exact in
            // 128 bits, added a word of values at a time, without a test per value.
            WideInt whole = 0;
            double real = 0.0;
            u64 count = 0;
            if (mWalkedKind != NumberColumn::EKind::kReal)
                mWalkColumn->SumIntegers(*get_WalkGroups().records, whole, count);
            else
                WalkColumn([&](u32, double value) {
                    real += value;
                    ++count;
                });
            switch (mWalkedKind) {
                case NumberColumn::EKind::kSigned:
                    totals[0] = WholeSumTotals<i64>(whole, count);
                    return;
                case NumberColumn::EKind::kUnsigned:
                    totals[0] = WholeSumTotals<u64>(whole, count);
                    return;
                case NumberColumn::EKind::kReal:
                    totals[0].real = real;
                    totals[0].count = static_cast<u32>(count);
                    return;
            }
            return;
        }
        WalkColumn([&totals](u32 g, auto value) { AddToTotals(totals[g], value); });
    });
}

// Null means that the sums cannot be had this way and the caller must read the argument itself.
// That differs from totals with a count of 0, which say that no value was there to add.
const AggregateTotals* ENode_Func_Agr::get_RowSums() {
    if (!mGroupRows || mDistinct || !HasRows()) return nullptr;
    if (mRowRoad == EWalk::kUndecided) {
        // Set before the checks, so that each early return leaves the refusal in place for later
        // groups of the same input.
        mRowRoad = EWalk::kNone;
        ENode_Field* leaf = PlainColumn(get_Child(1));
        const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(mArgField);
        if (leaf == nullptr || !field) return nullptr;
        // The record a row gives the argument, as `ArgumentReader` takes it.
        const u32 width = mGroupRows->get_Width();
        const u32 join = leaf->get_JoinIndex();
        // The place of the argument's record within a row, counted from 1, or 0 when the row has
        // none. Rows of one record use place 1 whatever the join index says.
        mRowTable = width == 1 ? 1 : join >= 1 && join <= width ? join : 0;
        mRowColumn = NumberColumn::OfFewRecords(*field);
        if (!mRowColumn) mRowColumn = NumberColumn::Of(*field);
        if (!mRowColumn) return nullptr;
        const u32 records = field->get_TableEx()->get_PhysicalRecordCount();
        mCounted = mRowColumn->get_Kind() != NumberColumn::EKind::kReal && mRowTable != 0 &&
                   mGroupRows->get_RecordCounts(mRowTable) != nullptr;
        // Reading the whole column pays when the rows are many beside the records: 1000 records
        // are read whole for 500 rows, but not for 499. The product is taken in 64 bits so that a
        // large row count does not wrap. When record counts exist, the column is read whole
        // regardless, as AddCounted needs it.
        if (mRowTable != 0 && (mCounted || u64(records) <= 2 * u64(mGroupRows->get_RowCount()))) {
            // The column whole, for every group of the input.
            if (std::optional<NumberColumn> whole = NumberColumn::Of(*field)) {
                mDense = true;
                if (whole->get_Kind() == NumberColumn::EKind::kReal)
                    whole->ReadAll(records, mDenseReals, mDenseNulls);
                else
                    whole->ReadAll(records, mDenseIntegers, mDenseNulls);
            }
        }
        mRowRoad = EWalk::kReady;
    }
    if (mRowRoad != EWalk::kReady) return nullptr;
    mRowTotals = AggregateTotals();
    mWalkedKind = mRowColumn->get_Kind();
    if (mRowTable == 0) return &mRowTotals;  // no row holds a record of the column's table
    // The counts cover all rows of the input, so they may replace the rows only when the span does
    // too. A first row of 0 is taken as 1.
    if (mCounted && mDense && std::max<u32>(mFirstRow, 1) == 1 && mLastRow >= mGroupRows->get_RowCount()) {
        const std::vector<u32>& counts = *mGroupRows->get_RecordCounts(mRowTable);
        if (mWalkedKind == NumberColumn::EKind::kSigned)
            AddCounted<i64>(counts, mRowTotals);
        else
            AddCounted<u64>(counts, mRowTotals);
        return &mRowTotals;
    }
    switch (mWalkedKind) {
        case NumberColumn::EKind::kSigned:
            AddRows<i64>(mRowTotals);
            break;
        case NumberColumn::EKind::kUnsigned:
            AddRows<u64>(mRowTotals);
            break;
        case NumberColumn::EKind::kReal:
            AddRows<double>(mRowTotals);
            break;
    }
    return &mRowTotals;
}

// Adds the bound span row by row, clipped to the rows that exist; an empty span leaves the totals
// at zero. The values come from the whole column when it was read, and from scattered reads of the
// records otherwise.
template <class T>
void ENode_Func_Agr::AddRows(AggregateTotals& totals) {
    // Integers are read as their 64 bits, signed ones in two's complement.
    using Read = std::conditional_t<std::is_same_v<T, double>, double, u64>;
    // The values are added in the order of the rows, as row after row would add them; the
    // totals stay in registers meanwhile.
    AggregateTotals sums;
    const auto add = [&sums](Read value) { AddToTotals(sums, static_cast<T>(value)); };
    const u32 width = mGroupRows->get_Width();
    const u32 first = std::max<u32>(mFirstRow, 1);
    const u32 last = std::min(mLastRow, mGroupRows->get_RowCount());
    if (first <= last) {
        // Rows lie one after another, `width` IDs each. With width 3 and `mRowTable` 2, the
        // pointer starts at the second ID of the first row and steps over offsets 1, 4, 7.
        const RecID* row = mGroupRows->Row(first).data() + (mRowTable - 1);
        const size_t count = size_t(last - first) + 1;
        if (mDense) {
            const Read* values = nullptr;
            if constexpr (std::is_same_v<T, double>)
                values = mDenseReals.data();
            else
                values = mDenseIntegers.data();
            const u8* nulls = mDenseNulls.data();
            const size_t records = mDenseNulls.size();
            for (size_t r = 0; r < count; ++r, row += width) {
                const RecID rec = *row;
                // Record 0 is a row without a record of this table. IDs count from 1 and the
                // arrays from 0, hence the `rec - 1`; an ID past the arrays is passed over as
                // well.
                if (rec == 0 || rec > records || nulls[rec - 1] != 0) continue;
                add(values[rec - 1]);
            }
        } else {
            AddScattered<Read>(row, count, add);
        }
    }
    totals = sums;
}

// Used for integers only, since a real multiplied by its count may round differently from one
// added row after row. `counts` is indexed by the record ID itself, so slot 0 is passed over,
// while values and null marks start at 0. A value 5 held by 3 rows adds 15 to the sum and 3 to the
// count.
template <class T>
void ENode_Func_Agr::AddCounted(const std::vector<u32>& counts, AggregateTotals& totals) const {
    // Each value times the rows that hold its record: exact in 128 bits, where adding row after
    // row wraps at 64 bits and counts the carries, so both give the same sum and carries.
    WideInt sum = 0;
    u64 taken = 0;
    const size_t last = std::min(counts.size() - 1, mDenseNulls.size());
    const u32* count = counts.data();
    const u8* nulls = mDenseNulls.data();
    const u64* values = mDenseIntegers.data();
    for (size_t rec = 1; rec <= last; ++rec) {
        if (count[rec] == 0 || nulls[rec - 1] != 0) continue;
        sum += static_cast<WideInt>(static_cast<T>(values[rec - 1])) * count[rec];
        taken += count[rec];
    }
    totals = WholeSumTotals<T>(sum, taken);
}

// `row` already points at the wanted ID of the first row and moves by the width. 10000 rows take
// blocks of 4096, 4096 and 1808, so the buffers stay small however long the span is. Values are
// handed to `add` in row order, which keeps the rounding of doubles unchanged.
template <class T, class Add>
void ENode_Func_Agr::AddScattered(const RecID* row, size_t count, Add& add) const {
    const u32 width = mGroupRows->get_Width();
    // A block of rows at a time, each block's records read in one pass over their stretches.
    constexpr size_t kBlock = 4096;
    std::vector<RecID> recs(std::min(count, kBlock));
    std::vector<T> values(recs.size());
    std::vector<u8> nulls(recs.size());
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kBlock, count - done);
        for (size_t r = 0; r < n; ++r, row += width) recs[r] = *row;
        mRowColumn->ReadScattered<T>(std::span<const RecID>(recs.data(), n), values.data(), nulls.data());
        for (size_t r = 0; r < n; ++r)
            if (nulls[r] == 0) add(values[r]);
        done += n;
    }
}

// Tells whether the number of rows holding each record is enough to compute this aggregate, and
// through `place` which record of the row to count. Place 0 goes with COUNT(*), which needs no
// column; for a column, a join index of 0 is refused so that the two stay apart.
bool ENode_Func_Agr::TakesRecordCounts(u32& place) {
    if (mDistinct) return false;
    if (mKind == kAggCountStar) {
        place = 0;
        return true;
    }
    if (mKind != kAggSum && mKind != kAggAvg && mKind != kAggCount) return false;
    if (get_ArgumentCount() != 1) return false;
    ENode_Field* leaf = PlainColumn(get_Child(1));
    if (leaf == nullptr) return false;
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(leaf->get_Field());
    if (!field) return false;
    const std::optional<NumberColumn> column = NumberColumn::Of(*field);
    // Reals are refused because their sum depends on the order of adding, which counts do not
    // keep.
    if (!column || column->get_Kind() == NumberColumn::EKind::kReal) return false;
    place = leaf->get_JoinIndex();
    return place != 0;
}

u32 ENode_Func_Agr::get_WalkGroupCount() const noexcept {
    const RecordGroups& groups = get_WalkGroups();
    return groups.starts.empty() ? 1 : static_cast<u32>(groups.starts.size());
}

// With starts {1, 5, 9} and 12 rows, the span 5 to 8 is group index 1 and 9 to 12 is index 2,
// while 5 to 7 is no group. The binary search needs the starts in ascending order. Without starts,
// the input is a single group and the span must cover all of it.
u32 ENode_Func_Agr::get_WalkGroupIndex() const noexcept {
    if (mWalk != EWalk::kReady || !HasRows()) return kNoGroup;
    const RecordGroups& groups = get_WalkGroups();
    const u32 rows = mGroupRows->get_RowCount();
    const u32 first = std::max<u32>(mFirstRow, 1);
    if (groups.starts.empty()) return first == 1 && mLastRow == rows ? 0 : kNoGroup;
    const auto at = std::lower_bound(groups.starts.begin(), groups.starts.end(), first);
    if (at == groups.starts.end() || *at != first) return kNoGroup;
    const u32 end = at + 1 == groups.starts.end() ? rows : *(at + 1) - 1;
    return mLastRow == end ? static_cast<u32>(at - groups.starts.begin()) : kNoGroup;
}

// The arguments are prepared by the base class first, and an aggregate inside an aggregate is then
// refused. `mArgField` stays null for an expression, whose table is still noted when all its
// columns come from one.
smart_ptr<I_ENode> ENode_Func_Agr::Prepare(Environment* environment) {
    ENode_Func::Prepare(environment);
    const u32 count = get_ArgumentCount();
    for (u32 i = 1; i <= count; ++i)
        if (Argument(i).IsAggregate()) throw xSyntaxOrAccessSQLError(0x42509);
    mArgField = nullptr;
    mArgTable = nullptr;
    if (count == 0) return nullptr;
    const smart_ptr<I_ENode> first = get_Child(1);
    if (ENode_Field* leaf = PlainColumn(first)) {
        mArgField = leaf->get_Field();
        if (const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(mArgField)) mArgTable = field->get_TableEx();
    } else {
        mArgTable = OnlyTableOf(*first);
    }
    return nullptr;
}

// Builds the call for an error message. A function named SUM gives "SUM(Price)" over a column
// Price and "SUM(an expression)" over anything that is not a column.
std::u16string ENode_Func_Agr::WrittenCall() {
    std::u16string call = String(get_Name()).toU16() + u"(";
    for (u32 i = 1; i <= get_ArgumentCount(); ++i) {
        const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(get_Child(i));
        const smart_ptr<I_Field> field = leaf ? leaf->get_Field() : nullptr;
        if (i > 1) call += u", ";
        call += field ? field->get_Name().toU16() : std::u16string(u"an expression");
    }
    return call + u")";
}

// The result is stored only after the checks, so a refused real leaves the earlier result and its
// NULL state unchanged. A null pointer counts as a NULL result.
void ENode_Func_Agr::put_Result(smart_ptr<I_Value> value) {
    // A real that grew past the largest double (a sum, a square, an extreme of an expression
    // that overflowed) is refused, as the same real is where a row shows it.
    if (value && !value->get_IsNull() && value->get_Category() == kCategoryReal) {
        if (!std::isfinite(value->get_Double()))
            throw xWordedError(kor::err::kValueError, WrittenCall() +
                                                          u" has no result that a DOUBLE holds: its values or "
                                                          u"their sum run past the largest DOUBLE, about 1.8e308.");
        RequireHeldReal(*value, value->get_Double());
    }
    mResultValue = std::move(value);
    mIsNull = !mResultValue || mResultValue->get_IsNull();
}

// The copy keeps the prototype's type, so that a NULL result has the same type as the others. A
// type that cannot be NULL is replaced by a nullable holder for the aggregate's data type.
void ENode_Func_Agr::put_NullResult(const I_Value& prototype) {
    smart_ptr<I_Value> value = prototype.Clone(false);
    if (!value->get_IsNullable()) value = HolderOfKind(get_DataType());
    value->put_IsNull(true);
    put_Result(std::move(value));
}

// The record is ignored here and in the getters below: the result belongs to the group bound last,
// whichever row asks.
i32 ENode_Func_Agr::get_Long(RecID) {
    if (mIsNull || !mResultValue) return NullResult<i32>();
    return mResultValue->get_Long();
}

i64 ENode_Func_Agr::get_LLong(RecID) {
    if (mIsNull || !mResultValue) return NullResult<i64>();
    return mResultValue->get_LLong();
}

double ENode_Func_Agr::get_Double(RecID) {
    if (mIsNull || !mResultValue) return NullResult<double>();
    return mResultValue->get_Double();
}

std::optional<String> ENode_Func_Agr::get_String(RecID, i32 limit) {
    if (mIsNull || !mResultValue) {
        mIsNull = true;
        return std::nullopt;
    }
    return mResultValue->get_String(limit);
}

UChar* ENode_Func_Agr::CopyString(RecID, UChar* buffer, u32 capacity) {
    if (mIsNull || !mResultValue) {
        mIsNull = true;
        return CopyTextToBuffer(nullptr, 0, buffer, capacity);
    }
    if (capacity == 0) return buffer;
    // The capacity is capped because the callee takes an i32: 0x80000000 would otherwise arrive as
    // a negative number.
    return mResultValue->get_String(buffer, static_cast<i32>(std::min<u32>(capacity, 0x7FFFFFFF)));
}

// A text result has a fixed length only when the first argument has one, and then takes over its
// maximum. In all other cases the length is left to ComputeMaxLength, which measures the current
// result.
void ENode_Func_Agr::ComputeLengthState() {
    mLengthState = kLengthUnbounded;
    if (get_DataType() != kDataString || get_ArgumentCount() == 0) return;
    I_ENode& argument = Argument(1);
    if (argument.get_LengthState() == kLengthFixed) {
        mMaxLength = argument.get_MaxLength(0);
        mLengthState = kLengthFixed;
    }
}

u32 ENode_Func_Agr::ComputeMaxLength(RecID) {
    if (mLengthState == kLengthFixed || !mResultValue || mResultValue->get_IsNull()) return mMaxLength;
    return mResultValue->get_StringLength();
}

// A copy is handed out, so that a caller who changes it does not alter the result held here.
smart_ptr<I_Value> ENode_Func_Agr::MakeValue() { return mResultValue ? mResultValue->Clone(true) : nullptr; }

void ENode_Func_Agr::Dump(I_OStream& stream) {
    DumpHeader(stream);
    DumpIndentGuard deeper(stream);
    for (u32 i = 1; i <= get_ArgumentCount(); ++i)
        if (smart_ptr<I_Node> node = query_interface<I_Node>(get_Child(i))) node->Dump(stream);
    DumpLine(stream, mDistinct ? "Distinct" : "All");
}

}  // namespace kor::ksql
