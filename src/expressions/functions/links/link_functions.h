#pragma once

#include <span>

#include "expressions/environment/table_or_alias.h"
#include "expressions/functions/function_table.h"

namespace kor {

class I_Link;
class I_TableEx;
class ArraySet;

// Which way a link of a table to itself is followed; between two tables the pair tells.
enum ELinkFollow : u32 {
    kToChild = 0,   // "TOCHILD", the default
    kToParent = 1,  // "TOPARENT"
};

// A link inside an expression. As the node of a link's bare name it only carries the link,
// which the aggregates below learn from it, and has no value of its own. As the base of the
// aggregates it turns the written arguments, each a column reference,
//
//   table, link [, field] [, TOCHILD | TOPARENT]
//
// into the tables and the direction when it is prepared: the table is named by its name in
// the database, the link must join it, and the field, bare or qualified by the table's name,
// belongs to the link's other table. Only the field argument is replaced (by its leaf); the
// others stay as written.
//
// The getters take a RecID of the first argument's table; RecID 0 is the record of that
// table in the node's row of a join, once the node has been put on one, and else the table's
// current record. Nothing is cached between records.
class ENode_Link : public ENode_Func {
public:
    explicit ENode_Link(const smart_ptr<I_Link>& link = nullptr);

    u32 get_JoinIndex() override { return mJoinIndex; }
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    // Takes the record of the first argument's table from the row; the arguments need none.
    void PositionOnRow(std::span<const RecID> rows) override;

    I_Link* get_Link() const noexcept { return mLink; }
    I_TableEx* get_FromTable() const noexcept { return mFromTable; }
    I_TableEx* get_LinkedTable() const noexcept { return mLinkedTable; }
    ELinkFollow get_Direction() const noexcept { return mDirection; }

protected:
    ~ENode_Link() override = default;

    // The argument list of the aggregates: `hasField` for the value aggregates.
    smart_ptr<I_ENode> PrepareArguments(Environment& environment, bool hasField);
    // The record of the first argument's table that `recID` stands for.
    RecID SourceRecord(RecID recID) const;
    // The records of the linked table linked to the source record, or null.
    smart_ptr<ArraySet> FindLinkedRecords(RecID recID) const;

    // An average of whole numbers has a fraction: its node answers a real, as AVG does.
    bool mRealOverIntegers = false;
    // A minimum or maximum is a value of the field: of a date, a time or a moment it is one.
    bool mKeepsFieldKind = false;
    // The field holds unsigned 64-bit numbers, set when the node is prepared.
    bool mUnsigned64 = false;

private:
    I_TableEx* ResolveFromTable(const Environment& environment);
    void ResolveLink(Environment& environment, I_TableEx* table);
    // When the FROM list does not hold the first argument's table, its rows must be records
    // of the link's other table; a FROM list of neither is refused.
    void ReadFromListTable(const Environment& environment);
    void ResolveLinkedField(Environment& environment);
    smart_ptr<TableOrAlias> ResolveQualifierTable(const Environment& environment, const std::string& qualifier) const;
    void ParseDirection(u32 position);
    void InferLinkedDataType();
    [[noreturn]] void RefuseArgument(u32 position) const;

    I_Link* mLink = nullptr;  // the database owns links and tables
    I_TableEx* mFromTable = nullptr;
    I_TableEx* mLinkedTable = nullptr;
    ELinkFollow mDirection = kToChild;
    u32 mJoinIndex = 0;
    RecID mRowRecID = 0;
    bool mOnRow = false;
};

// count_linked(table, link [, direction]): the number of linked records, 0 for none; never
// NULL, and its text is the decimal count.
class ENode_Link_Count final : public ENode_Link {
public:
    explicit ENode_Link_Count(const smart_ptr<I_Link>& link = nullptr);

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override { return get_Long(recID); }
    double get_Double(RecID recID) override { return get_Long(recID); }
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

private:
    ~ENode_Link_Count() override = default;
};

// The four aggregates of a field of the linked records. NULL values are skipped; the result
// is NULL exactly when no linked record has a value. A 64-bit sum that its width cannot hold is
// refused; unsigned 64-bit numbers are summed and compared as unsigned.
enum class ELinkAggregate : u8 { kSum, kAvg, kMin, kMax };

// sum_linked, avg_linked, min_linked and max_linked: numbers at the getter's width. Sum and
// average answer the text of their double; minimum and maximum the smallest or largest text
// under the column's collation, compared as texts even over numbers (the text of 10 is below the
// text of 9). On equal
// values the first linked record's stays.
template <ELinkAggregate kAggregate>
class ENode_Link_Value final : public ENode_Link {
public:
    ENode_Link_Value();

    // A sum or an average is computed in 64 bits and narrowed; an extreme is read at 32.
    i32 get_Long(RecID recID) override {
        if constexpr (kAggregate == ELinkAggregate::kSum || kAggregate == ELinkAggregate::kAvg)
            return static_cast<i32>(Aggregate<i64>(recID));
        else
            return Aggregate<i32>(recID);
    }
    i64 get_LLong(RecID recID) override { return Aggregate<i64>(recID); }
    double get_Double(RecID recID) override { return Aggregate<double>(recID); }
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override { mLengthState = kLengthUnbounded; }
    // A sum or an extreme of unsigned 64-bit numbers is one, as SUM, MIN and MAX give it.
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override;

protected:
    // The kind is the linked column's, known once the node is prepared; until then it stays
    // unknown, so that a comparison with a text waits for it rather than take it for a number.
    void InferDataType() override {}

private:
    ~ENode_Link_Value() override = default;
    template <class T>
    T Aggregate(RecID recID);
    // The smallest or largest text, cut to `limit` units (none for a negative limit).
    std::optional<String> ExtremeText(RecID recID, i32 limit);
};

using ENode_Link_Sum = ENode_Link_Value<ELinkAggregate::kSum>;
using ENode_Link_Avg = ENode_Link_Value<ELinkAggregate::kAvg>;
using ENode_Link_Min = ENode_Link_Value<ELinkAggregate::kMin>;
using ENode_Link_Max = ENode_Link_Value<ELinkAggregate::kMax>;

// The function-name table of the family.
std::span<const BuiltinFunction> LinkFunctions() noexcept;

}  // namespace kor
