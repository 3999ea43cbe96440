#include "table/indirect/result_read_ahead.h"

#include <algorithm>
#include <array>
#include <utility>

#include "fields/fld_storage.h"
#include "kshared/values/value.h"
#include "table/selection_storage.h"

namespace kor {

bool ResultReadAhead::Load(I_Record& record, TableStorage_Indirect& rows, u32 position, RecID rec) {
    // Most rows of a walk lie in the block read last: they take the fewest steps.
    if (Holds(position, rec) && !mHalted && mPlanned && record.get_FieldCount() == mFieldCount && ColumnsUnchanged()) {
        mLast = position;
        Apply(position - mFirst);
        if (mOthers) record.ReadRecord(mOthers);
        return true;
    }
    // A result of one row, the answer of a look-up, saves nothing by a block.
    if (rows.get_RecordCount() < 2) return false;
    const bool forward = position == mLast + 1;
    mLast = position;
    if (!forward && !Holds(position, rec)) {
        // A jump starts small again: the walk from here may be short.
        mFirst = 0;
        mNextRows = kFirstRows;
        mHalted = false;
        return false;
    }
    if (mHalted || !Plan(record)) return false;
    if (!ColumnsUnchanged()) {
        // Something writes while the walk goes on, perhaps the walk itself: the rest of this
        // walk reads row by row rather than read blocks again after every write.
        mFirst = 0;
        mPlanned = false;
        mHalted = true;
        return false;
    }
    if (!Holds(position, rec)) {
        Fill(rows, position);
        if (!Holds(position, rec)) {
            // The rows have no positions of their own to read ahead by.
            mHalted = true;
            return false;
        }
    }
    Apply(position - mFirst);
    if (mOthers) record.ReadRecord(mOthers);
    return true;
}

void ResultReadAhead::Reset() noexcept {
    mPlanned = false;
    mFirst = 0;
    mColumns.clear();
    mOthers = nullptr;
}

bool ResultReadAhead::Plan(I_Record& record) {
    if (mPlanned && record.get_FieldCount() == mFieldCount) return !mColumns.empty();
    Reset();
    mPlanned = true;
    mFieldCount = record.get_FieldCount();
    smart_ptr<FieldExList> others(new FieldExList);
    for (u16 p = 1; p <= mFieldCount; ++p) {
        const smart_ptr<I_FieldEx> field = record.get_Field(p);
        if (!field) continue;
        smart_ptr<I_FldStorage> storage = field->get_IsMethod() ? nullptr : field->get_Storage();
        auto* own = FldStorage::Of(storage.get());
        // A column reads its source's storage; one whose type differs (a RecID or a pointer
        // shown as a number) converts on the way and is left to its own read.
        const smart_ptr<I_FieldEx> source = own != nullptr ? field->get_StorageField() : nullptr;
        std::optional<NumberColumn> numbers;
        if (source && source->get_Type() == field->get_Type()) numbers = NumberColumn::OfFewRecords(*source);
        if (!numbers) {
            others->AddItem(field);
            continue;
        }
        mColumns.push_back({field,
                            field->get_Value(),
                            std::move(storage),
                            own,
                            own->get_ChangeCount(),
                            own->get_DataFileObject(),
                            own->get_NullFileObject(),
                            numbers->get_Kind(),
                            std::move(numbers),
                            {},
                            {},
                            {},
                            source});
    }
    if (!mColumns.empty() && others->get_Count() != 0) mOthers = std::move(others);
    return !mColumns.empty();
}

bool ResultReadAhead::Holds(u32 position, RecID rec) const {
    return mFirst != 0 && position >= mFirst && position - mFirst < mRecs.size() && mRecs[position - mFirst] == rec;
}

bool ResultReadAhead::ColumnsUnchanged() const {
    return std::all_of(mColumns.begin(), mColumns.end(), [](const Column& column) {
        const FldStorage& storage = *column.storage;
        return storage.get_ChangeCount() == column.changes && storage.get_DataFileObject() == column.dataFile &&
               storage.get_NullFileObject() == column.nullFile;
    });
}

void ResultReadAhead::Fill(TableStorage_Indirect& rows, u32 position) {
    mFirst = 0;
    const u32 count = rows.get_RecordCount();
    if (position == 0 || position > count) return;
    const u32 n = std::min(mNextRows, count - position + 1);
    mNextRows = std::min(mNextRows * 2, std::max(kMostRows, count / kBlocksPerWalk));
    mRecs.resize(n);
    // A listed selection hands its RecIDs over as they lie; a set not yet listed names them one
    // by one.
    const smart_ptr<Set> set = rows.get_Set();
    if (const auto* list = dynamic_cast<const ArraySet*>(set.get()); list && position - 1 + n <= list->get_Count())
        std::copy_n(list->begin() + (position - 1), n, mRecs.begin());
    else
        for (u32 i = 0; i < n; ++i) mRecs[i] = rows.get_RecIDAt(position + i);
    // A record beyond a data file fails its own read, which a block would not show.
    const auto [lowest, highest] = std::minmax_element(mRecs.begin(), mRecs.end());
    const RecID first = *lowest, last = *highest;
    for (const Column& column : mColumns)
        if (!column.numbers->Covers(last)) return;
    mGrouped = false;
    std::array<Column*, kTogether> together{};
    u32 gathering = 0;
    for (Column& column : mColumns) {
        column.together = false;
        const bool real = column.numbers->get_Kind() == NumberColumn::EKind::kReal;
        if (!column.readAll && u64(position - 1 + n) * kReadAllPart >= column.numbers->get_SlotCount())
            ReadWhole(column);
        if (column.readAll && !mGrouped) GroupByStretch(last);
        if (column.readAll && GathersTogether(column, first)) {
            together[gathering++] = &column;
            if (gathering == kTogether) GatherTogether(together.data(), std::exchange(gathering, 0));
            continue;
        }
        column.isNull.resize(n);
        if (column.readAll) {
            Gather(column);
        } else if (real) {
            column.reals.resize(n);
            column.numbers->ReadScattered(std::span<const RecID>(mRecs.data(), mRecs.size()), column.reals.data(),
                                          column.isNull.data());
        } else {
            column.integers.resize(n);
            column.numbers->ReadScattered(std::span<const RecID>(mRecs.data(), mRecs.size()), column.integers.data(),
                                          column.isNull.data());
        }
    }
    if (gathering != 0) GatherTogether(together.data(), gathering);
    mFirst = position;
}

void ResultReadAhead::ReadWhole(Column& column) {
    // A column with a copy of its NULL records reads them at once.
    const std::optional<NumberColumn> whole = NumberColumn::Of(*column.source);
    if (!whole) return;
    const u32 slots = whole->get_SlotCount();
    // Kept arrays first, so that the copy goes into memory mapped already.
    column.allIsNull.resize(slots);
    if (whole->get_Kind() == NumberColumn::EKind::kReal) {
        column.allReals.resize(slots);
        whole->ReadAll(slots, column.allReals.vector(), column.allIsNull.vector());
    } else if (whole->get_SlotSize() <= 4) {
        // Slots of at most 4 bytes go into 32 bits at once, with no wider copy made first.
        column.allNarrow.resize(slots);
        whole->ReadAll(slots, column.allNarrow.vector(), column.allIsNull.vector());
    } else {
        column.allIntegers.resize(slots);
        whole->ReadAll(slots, column.allIntegers.vector(), column.allIsNull.vector());
        Narrow(column);
    }
    column.allHaveValues = std::find(column.allIsNull.begin(), column.allIsNull.end(), 1) == column.allIsNull.end();
    column.readAll = true;
}

void ResultReadAhead::Narrow(Column& column) {
    if (column.kind == NumberColumn::EKind::kReal) return;
    const bool isSigned = column.kind == NumberColumn::EKind::kSigned;
    const auto fits = [isSigned](u64 x) { return isSigned ? i64(x) == i64(i32(x)) : x <= 0xFFFFFFFFu; };
    if (!std::all_of(column.allIntegers.begin(), column.allIntegers.end(), fits)) return;
    column.allNarrow.resize(column.allIntegers.size());
    std::transform(column.allIntegers.begin(), column.allIntegers.end(), column.allNarrow.begin(),
                   [](u64 x) { return u32(x); });
    column.allIntegers.release();
}

void ResultReadAhead::GroupByStretch(RecID last) {
    mGrouped = true;
    const u32 n = static_cast<u32>(mRecs.size());
    const u32 stretches = (last >> kStretchShift) + 1;
    mByStretch.resize(n);
    // A block of few rows over many records would count more stretches than it has rows.
    if (n <= kFirstRows || stretches > n) {
        for (u32 i = 0; i < n; ++i) mByStretch[i] = {i, mRecs[i]};
        return;
    }
    mStretchStarts.assign(stretches + 1, 0);
    if (n <= (1u << kPlaceShift)) {
        for (const RecID rec : mRecs) ++mStretchStarts[(rec >> kStretchShift) + 1];
        for (u32 k = 1; k <= stretches; ++k) mStretchStarts[k] += mStretchStarts[k - 1];
        for (u32 i = 0; i < n; ++i) mByStretch[mStretchStarts[mRecs[i] >> kStretchShift]++] = {i, mRecs[i]};
        return;
    }
    // By line within a stretch first, then by stretch, each step keeping the order of the one
    // before: the rows come in the order of the lines of memory their values lie in.
    constexpr u32 kLines = 1u << (kStretchShift - kLineShift);
    const auto lineOf = [](RecID rec) { return (rec >> kLineShift) & (kLines - 1); };
    std::array<u32, kLines + 1> lineStarts{};
    for (const RecID rec : mRecs) {
        ++lineStarts[lineOf(rec) + 1];
        ++mStretchStarts[(rec >> kStretchShift) + 1];
    }
    for (u32 k = 1; k <= kLines; ++k) lineStarts[k] += lineStarts[k - 1];
    for (u32 k = 1; k <= stretches; ++k) mStretchStarts[k] += mStretchStarts[k - 1];
    mByLine.resize(n);
    for (u32 i = 0; i < n; ++i) mByLine[lineStarts[lineOf(mRecs[i])]++] = {i, mRecs[i]};
    for (const BlockRow& row : mByLine) mByStretch[mStretchStarts[row.rec >> kStretchShift]++] = row;
}

void ResultReadAhead::Gather(Column& column) {
    const u32 n = static_cast<u32>(mRecs.size());
    if (column.kind == NumberColumn::EKind::kReal) {
        column.reals.resize(n);
        GatherFrom(column, column.allReals, column.reals, [](double x) { return x; });
    } else if (column.allNarrow.empty()) {
        column.integers.resize(n);
        GatherFrom(column, column.allIntegers, column.integers, [](u64 x) { return x; });
    } else {
        column.integers.resize(n);
        if (column.kind == NumberColumn::EKind::kSigned)
            GatherFrom(column, column.allNarrow, column.integers, [](u32 x) { return u64(i64(i32(x))); });
        else
            GatherFrom(column, column.allNarrow, column.integers, [](u32 x) { return u64(x); });
    }
}

template <class Stored, class Out, class Widen>
void ResultReadAhead::GatherFrom(Column& column, const ScratchArray<Stored>& all, ScratchArray<Out>& out, Widen widen) {
    const ScratchArray<BlockRow>& rows = mByStretch;
    const u32 n = static_cast<u32>(rows.size());
    const u32 slots = static_cast<u32>(column.allIsNull.size());
    const Stored* values = all.data();
    const u8* nulls = column.allHaveValues ? nullptr : column.allIsNull.data();
    // The row with kStagedNull for a NULL, and the value. Slots beyond the file read 0, as in a
    // block read by stretches.
    const auto read = [&](u32 row, RecID rec) {
        const bool held = rec != 0 && rec <= slots;
        const bool null = rec == 0 || (held && nulls != nullptr && nulls[rec - 1] != 0);
        return Staged<Stored>{null ? row | kStagedNull : row, held && !null ? values[rec - 1] : Stored{}};
    };
    const auto prefetch = [&](u32 at) {
        if (at >= n) return;
        const RecID rec = rows[at].rec;
        if (rec == 0 || rec > slots) return;
        if (nulls != nullptr) __builtin_prefetch(&nulls[rec - 1]);
        __builtin_prefetch(&values[rec - 1]);
    };
    u8* isNull = column.isNull.data();
    Out* to = out.data();
    const auto place = [&](const Staged<Stored>& staged) {
        const u32 row = staged.row & ~kStagedNull;
        const bool null = (staged.row & kStagedNull) != 0;
        isNull[row] = null ? 1 : 0;
        to[row] = null ? Out{} : widen(staged.value);
    };
    PlaceInRows(std::get<ScratchArray<Staged<Stored>>>(mStaged), read, place, prefetch);
}

template <class Entry, class Read, class Place, class Prefetch>
void ResultReadAhead::PlaceInRows(ScratchArray<Entry>& staged, Read read, Place place, Prefetch prefetch) {
    const ScratchArray<BlockRow>& rows = mByStretch;
    const u32 n = static_cast<u32>(rows.size());
    if (n <= (1u << kPlaceShift)) {
        // The block's rows lie in the nearer caches: each value goes to its row at once.
        for (u32 at = 0; at < n; ++at) {
            prefetch(at + kAheadRows);
            place(read(rows[at].row, rows[at].rec));
        }
        return;
    }
    staged.resize(n);
    const u32 parts = ((n - 1) >> kPlaceShift) + 1;
    mPartEnds.resize(parts);
    for (u32 part = 0; part < parts; ++part) mPartEnds[part] = part << kPlaceShift;
    u32* ends = mPartEnds.data();
    Entry* into = staged.data();
    for (u32 at = 0; at < n; ++at) {
        prefetch(at + kAheadRows);
        const auto [row, rec] = rows[at];
        into[ends[row >> kPlaceShift]++] = read(row, rec);
    }
    for (const Entry& entry : staged) place(entry);
}

bool ResultReadAhead::GathersTogether(const Column& column, RecID first) noexcept {
    // RecID 0 shows NULL in every column.
    return column.kind != NumberColumn::EKind::kReal && !column.allNarrow.empty() && column.allHaveValues && first != 0;
}

void ResultReadAhead::GatherTogether(Column* const* columns, u32 count) {
    static_assert(kTogether == 4);
    switch (count) {
        case 1:
            return GatherTogether<1>(columns);
        case 2:
            return GatherTogether<2>(columns);
        case 3:
            return GatherTogether<3>(columns);
        default:
            return GatherTogether<4>(columns);
    }
}

template <u32 K>
void ResultReadAhead::GatherTogether(Column* const* columns) {
    const ScratchArray<BlockRow>& rows = mByStretch;
    const u32 n = static_cast<u32>(rows.size());
    std::array<const u32*, K> values;
    std::array<u32, K> slots;
    std::array<i32*, K> to;
    for (u32 k = 0; k < K; ++k) {
        Column& column = *columns[k];
        values[k] = column.allNarrow.data();
        slots[k] = static_cast<u32>(column.allNarrow.size());
        column.narrow.resize(n);
        to[k] = column.narrow.data();
        column.together = true;
    }
    // Slots beyond a file read 0, as in a block read by stretches.
    const auto read = [&](u32 row, RecID rec) {
        StagedRow<K> entry{row, {}};
        for (u32 k = 0; k < K; ++k) entry.values[k] = rec <= slots[k] ? values[k][rec - 1] : 0u;
        return entry;
    };
    const auto place = [&](const StagedRow<K>& entry) {
        for (u32 k = 0; k < K; ++k) to[k][entry.row] = static_cast<i32>(entry.values[k]);
    };
    const auto prefetch = [&](u32 at) {
        if (at >= n) return;
        const RecID rec = rows[at].rec;
        for (u32 k = 0; k < K; ++k)
            if (rec <= slots[k]) __builtin_prefetch(&values[k][rec - 1]);
    };
    PlaceInRows(std::get<ScratchArray<StagedRow<K>>>(mStagedRows), read, place, prefetch);
}

void ResultReadAhead::Apply(u32 row) const {
    for (const Column& column : mColumns) {
        I_Value* value = column.value.get();
        // Each number's value clears its NULL as it takes a number.
        if (column.together) {
            const i32 number = column.narrow[row];
            if (column.kind == NumberColumn::EKind::kSigned)
                value->put_LLong(number);
            else
                value->put_ULLong(static_cast<u32>(number));
        } else if (column.isNull[row] != 0) {
            value->put_IsNull(true);
        } else {
            switch (column.kind) {
                case NumberColumn::EKind::kSigned:
                    value->put_LLong(static_cast<i64>(column.integers[row]));
                    break;
                case NumberColumn::EKind::kUnsigned:
                    value->put_ULLong(static_cast<u64>(column.integers[row]));
                    break;
                case NumberColumn::EKind::kReal:
                    value->put_Double(column.reals[row]);
                    break;
            }
        }
        column.field->put_IsChanged(false);
    }
}

}  // namespace kor
