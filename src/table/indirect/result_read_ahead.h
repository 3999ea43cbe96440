#pragma once

#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "fields/number_column.h"
#include "kor/table.h"
#include "kshared/base/scratch_pool.h"

namespace kor {

class FldStorage;
class FileOfBits;
class I_LogicalFile;
class TableStorage_Indirect;

// The values of a result's plain-number columns for a block of the rows ahead of the current
// one. A sorted result names its records in an order scattered over the original's files, so
// that reading row after row costs a page look-up and a cache miss for every value; a block is
// read in RecID order instead, a stretch of slots at a time (`NumberColumn::ReadScattered`).
//
// Blocks serve a walk that goes forward one row at a time; any other move reads its row the
// ordinary way. A block holds while each column's storage has written nothing and kept its
// files (`FldStorage::get_ChangeCount`), and only for a position whose RecID is still the one
// it was read for, so that a row is never shown with values other than the stored ones. After a
// write the walk goes on row by row until it jumps, so that a walk that writes as it goes does
// not read a block for every row.
class ResultReadAhead {
public:
    // Puts row `position` of `rows`, the original's record `rec`, into the fields of `record`:
    // the served columns from a block, the other fields by their own reads. False, with
    // nothing read, when the row is to be read the ordinary way.
    bool Load(I_Record& record, TableStorage_Indirect& rows, u32 position, RecID rec);
    // The result's columns changed: the next row finds out again which ones a block serves.
    void Reset() noexcept;

    // The first block after a jump is this many rows; each following one twice the one before,
    // up to kMostRows or a kBlocksPerWalk-th of the rows, whichever is more, so that a walk that
    // stops early reads little ahead. A long walk reads large blocks: each block of a walk over
    // a copy of a whole column meets most of the copy's memory, however few rows it has, so a
    // walk over a larger result takes about as many blocks as over a smaller one, not more.
    static constexpr u32 kFirstRows = 64;
    static constexpr u32 kMostRows = 1u << 20;
    static constexpr u32 kBlocksPerWalk = 4;
    // A walk that has read this part of the slots of a column reads the rest of its values from
    // a copy of the whole column: the blocks of a larger table's walk would read each stretch of
    // its file again and again.
    static constexpr u32 kReadAllPart = 64;
    // A block takes its values from a copy a stretch of 2^kStretchShift records at a time, so
    // that the reads of one stretch stay within the processor's nearer caches. A block of more
    // rows than 2^kPlaceShift reads each stretch in the order of its lines of memory, each line
    // holding the values of 2^kLineShift records, so that the processor fetches them ahead.
    static constexpr u32 kStretchShift = 14;
    static constexpr u32 kLineShift = 4;
    // A block of more rows than 2^kPlaceShift puts its values in place in two steps: in stretch
    // order each goes to the part of the block its row lies in, a part being 2^kPlaceShift
    // rows; then each part puts its values in place. Each step writes to few places at a time,
    // where a block larger than the processor's caches would otherwise write each value to a
    // line of memory of its own.
    static constexpr u32 kPlaceShift = 14;
    // Columns whose copies hold every value in 32 bits and no NULL are gathered this many at a
    // time, in one walk over the block's rows, into 32-bit values: the rows, and the values on
    // their way to them, are read and written once for all of them.
    static constexpr u32 kTogether = 4;

private:
    struct Column {
        smart_ptr<I_FieldEx> field;
        smart_ptr<I_Value> value;  // the field's, which each row's number goes into
        smart_ptr<I_FldStorage> storageRef;
        FldStorage* storage;
        u64 changes;  // the storage's change count when the column was read
        I_LogicalFile* dataFile;
        FileOfBits* nullFile;
        NumberColumn::EKind kind;
        std::optional<NumberColumn> numbers;
        ScratchArray<u64> integers;  // one per row of the block, for the integer kinds; two's
                                     // complement for the signed ones
        ScratchArray<double> reals;  // for kReal
        ScratchArray<u8> isNull;
        // Once the walk has gone far: the values of every record of the column, which the
        // blocks then take theirs from.
        smart_ptr<I_FieldEx> source;  // the field whose storage the column reads
        ScratchArray<u64> allIntegers;
        ScratchArray<u32> allNarrow;  // in place of allIntegers when every value fits in 32 bits
        ScratchArray<double> allReals;
        ScratchArray<u8> allIsNull;
        bool readAll = false;
        bool allHaveValues = false;  // no record of the copy is NULL
        // The block's values when it was gathered with others: none is NULL.
        ScratchArray<i32> narrow;
        bool together = false;
    };

    // Finds the columns a block can serve; false when there is none.
    bool Plan(I_Record& record);
    bool Holds(u32 position, RecID rec) const;
    bool ColumnsUnchanged() const;
    void Fill(TableStorage_Indirect& rows, u32 position);
    // Reads every record of the column.
    static void ReadWhole(Column& column);
    // A copy of a column whose integers all fit in 32 bits keeps them in 32 bits: a block's reads
    // meet half as much memory.
    static void Narrow(Column& column);
    // Orders the block's rows by the stretch of records they name, and a large block's rows by
    // the line within the stretch too, in their order within a stretch or line; `last` is the
    // largest RecID of the block.
    void GroupByStretch(RecID last);
    // The block's values of a column from its copy, in the order of `mByStretch`.
    void Gather(Column& column);
    // A row of the block, 0-based, and its RecID.
    struct BlockRow {
        u32 row;
        RecID rec;
    };
    // A value on its way to its row: the row, with kStagedNull set for a NULL, and the value as
    // the copy holds it.
    template <class Stored>
    struct Staged {
        u32 row;
        Stored value;
    };
    // A block has at most a quarter of 2^32 rows, or kMostRows: a row leaves the top bit free.
    static constexpr u32 kStagedNull = 1u << 31;
    static_assert(kBlocksPerWalk >= 2 && kMostRows < kStagedNull);
    template <class Stored, class Out, class Widen>
    void GatherFrom(Column& column, const ScratchArray<Stored>& all, ScratchArray<Out>& out, Widen widen);
    // Whether a column of a block whose smallest RecID is `first` can be gathered with others.
    static bool GathersTogether(const Column& column, RecID first) noexcept;
    // The block's values of `count` such columns, 1 to kTogether, in the order of `mByStretch`.
    void GatherTogether(Column* const* columns, u32 count);
    template <u32 K>
    void GatherTogether(Column* const* columns);
    // Puts the values of the block's rows, met in the order of `mByStretch`, in their rows:
    // `read`(row, RecID) makes a row's entry, `place` puts an entry in its row, and `prefetch`
    // asks early for what the row at a position reads. A large block's entries go through
    // `staged` a part at a time (see kPlaceShift).
    template <class Entry, class Read, class Place, class Prefetch>
    void PlaceInRows(ScratchArray<Entry>& staged, Read read, Place place, Prefetch prefetch);
    // The rows of a stretch name its records in no order: the slots this many rows ahead are
    // asked for early, so that their reads from memory overlap.
    static constexpr u32 kAheadRows = 16;
    // The values of K columns on their way to their row.
    template <u32 K>
    struct StagedRow {
        u32 row;
        std::array<u32, K> values;
    };
    void Apply(u32 row) const;

    bool mPlanned = false;
    bool mHalted = false;  // a write during the walk: rows are read one by one until it jumps
    u16 mFieldCount = 0;   // of the record the plan was made for
    std::vector<Column> mColumns;
    smart_ptr<FieldExList> mOthers;     // the fields read the ordinary way; null when none
    ScratchArray<RecID> mRecs;          // the RecIDs of the block's rows
    ScratchArray<BlockRow> mByStretch;  // the block's rows grouped by stretch
    ScratchArray<BlockRow> mByLine;     // those of a large block grouped by line first
    std::vector<u32> mStretchStarts;
    // A block's values in the order of their parts, for each kind a copy holds.
    std::tuple<ScratchArray<Staged<u32>>, ScratchArray<Staged<u64>>, ScratchArray<Staged<double>>> mStaged;
    std::tuple<ScratchArray<StagedRow<1>>, ScratchArray<StagedRow<2>>, ScratchArray<StagedRow<3>>,
               ScratchArray<StagedRow<4>>>
        mStagedRows;
    std::vector<u32> mPartEnds;  // the next free place of each part in a staged array
    bool mGrouped = false;       // mByStretch is that of the block
    u32 mFirst = 0;              // the position of the block's first row; 0 for no block
    u32 mLast = 0;               // the position of the row loaded last, by whichever way
    u32 mNextRows = kFirstRows;
};

}  // namespace kor
