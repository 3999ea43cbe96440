#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "expressions/node_explain.h"
#include "search/predicates/enode_pred.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

class Node_QueryExpr;
class SubqueryKeySet;

// Whether the data may change while a statement runs: an UPDATE or a DELETE writes between
// the evaluations of its subqueries, a query does not.
enum class RunData { kFixed, kChanging };

// A subquery of an expression. It runs in an environment of its own, made from the
// statement's database when it is checked: it sees no outer variable or bound value, and no
// outer column unless it is checked as correlated (EXISTS, IN, the quantified comparisons and
// a scalar subquery are).
// Checking runs nothing; every evaluation runs the query afresh and reads its rows, so a
// statement run again, from a cached plan, a loop or a procedure, reads the data as it is then.
class Subquery {
public:
    using Row = std::vector<smart_ptr<I_Value>>;

    explicit Subquery(smart_ptr<Node_QueryExpr> query);
    ~Subquery();

    void Check(SqlEnvironment* env);
    // As `Check`, and a column name that the query's own FROM list does not have is looked up
    // in `env`'s FROM list: it then reads the outer table's value at the row `put_OuterRow`
    // gave last. So it is in the select list, WHERE, GROUP BY (where it bounds one group in a
    // run) and HAVING, and in every operand of a set operation. The query's own names, and in
    // HAVING its select list's aliases, hide the outer ones. A subquery nested in a
    // correlated one reads the columns of every statement around it, the nearest first.
    void CheckCorrelated(SqlEnvironment* env);
    // Where the outer columns read: the outer record, or over a join the outer row, one RecID
    // for each table of the outer FROM list (then the record is 0).
    struct OuterRow {
        RecID recID = 0;
        std::vector<RecID> row;
    };
    // The outer record the next run reads its outer columns at.
    void put_OuterRecord(RecID recID) noexcept { mOuterRow.recID = recID; }
    void put_OuterJoinRow(std::span<const RecID> row) { mOuterRow.row.assign(row.begin(), row.end()); }
    // Whether the last check found a column of a statement around the query, in its own
    // clauses or in a subquery nested in it.
    bool get_IsCorrelated() const noexcept { return mCorrelated || mNestedCorrelated; }
    // Adds the fields of the statements around that the query reads, in its own clauses or in
    // a subquery nested in it: a walk that loads only some fields of the outer record must load
    // these too.
    void CollectOuterFields(const smart_ptr<ArrayOfSmartPtrs<I_Field>>& fields);
    // Told by the check of the query: `column` reads a statement around it; `further` when
    // that is not the statement right around this subquery.
    void AddOuterColumn(const smart_ptr<I_ENode>& column, bool further);
    // The result's rows, each a copy of its column values; at most `limit` of them.
    std::vector<Row> Run(u32 limit = 0xFFFFFFFF);
    // A run of the statement that holds the subquery. Within it an uncorrelated subquery runs
    // at its first evaluation only, and the later ones read the same rows, also those after
    // the run that read the rows of its result as they are asked for; the next run reads
    // afresh. One never read in a run, or correlated, runs at every evaluation. Runs nest;
    // the outermost begins afresh.
    //
    // A correlated subquery that reads only the row of the subquery right around it, over a
    // stored table, keeps the rows it read for each of those rows from a run of the enclosing
    // one over fixed data until that one's next run, so also while the run's result is read:
    // it runs once for each of its outer rows, not again for each row further out.
    void BeginRun(RunData data) noexcept;
    void EndRun() noexcept;
    // The rows of this evaluation, at most `limit` of them, good until the next call. A
    // subquery is always asked for the same limit.
    const std::vector<Row>& Rows(u32 limit = 0xFFFFFFFF);
    // Changes whenever `Rows` read a fresh result, so that what was built from the rows
    // knows when to build again.
    u64 get_RowsSerial() const noexcept { return mRowsSerial; }
    // The key set for the rows `Rows` gave last. Rows kept for an outer row keep their set
    // beside them, so that a set is built once for each read of the rows however often its
    // outer row comes back.
    SubqueryKeySet& get_KeySet();
    // How often the query has run.
    u64 get_RunCount() const noexcept { return mRunCount; }
    // The column count the query declares, 0 while it is not known.
    u16 get_ColumnCount();
    // The count of result columns a SELECT declares, known at its check: its expressions, or
    // the fields its stars show of stored tables; 0 for any other query, whose columns are
    // counted when it runs.
    u16 get_CheckedWidth();
    const smart_ptr<Node_QueryExpr>& get_Query() const noexcept { return mQuery; }
    // What gives the first result column, and its kind, where the check knows it: an
    // expression of the select list, a leaf over the first field a star shows, or the column
    // of a view or a subquery of the FROM list that it reads.
    I_ENode* get_FirstColumn();
    // Whether the first column, null, is a value computed from the columns of a view or a
    // subquery of FROM: its kind is known only once the query runs.
    bool get_FirstColumnComputedLate() const noexcept { return mFirstColumnComputedLate; }
    ENodeDataType get_FirstColumnKind();
    void Dump(I_OStream& stream);

private:
    // `correlated`: the subqueries nested in the query may read `env`'s columns.
    void CheckIn(SqlEnvironment* env, bool correlated);

    smart_ptr<Node_QueryExpr> mQuery;
    std::unique_ptr<SqlEnvironment> mEnv;
    OuterRow mOuterRow;
    std::vector<smart_ptr<I_ENode>> mOuterColumns;
    // What gives the first result column, found after each check when first asked.
    smart_ptr<I_ENode> mFirstColumn;
    bool mFirstColumnKnown = false;
    bool mFirstColumnComputedLate = false;
    bool mCorrelated = false;
    bool mNestedCorrelated = false;
    // Whether the rows read for the outer row now may be kept, and their key.
    bool KeepsRowsOfOuterRows() const noexcept;
    void MakeOuterRowKey();

    u32 mRuns = 0;
    bool mHaveRows = false;
    std::vector<Row> mRows;
    u64 mRowsSerial = 0;
    u64 mRunCount = 0;
    // Runs of this subquery as an enclosing one: their count and whether the data stays fixed.
    u64 mRunEpoch = 0;
    RunData mRunData = RunData::kChanging;
    Subquery* mEnclosing = nullptr;  // the subquery right around this one, or null
    bool mReadsFurther = false;      // an outer column reads beyond the enclosing statement
    bool mOuterRowsStored = false;   // every outer column is a stored table's field
    // The rows read for each outer row in one run of the enclosing subquery, with the serial
    // they were read under.
    struct KeptRows {
        std::vector<Row> rows;
        u64 serial = 0;
        std::unique_ptr<SubqueryKeySet> keySet;
    };
    std::map<std::vector<RecID>, KeptRows> mKept;
    std::vector<RecID> mKey;  // the outer row's key, reused
    u64 mKeptEpoch = 0;
    size_t mKeptValues = 0;
    u64 mSerials = 0;
    // The key set of rows read afresh, and where the set of the rows given last lives.
    std::unique_ptr<SubqueryKeySet> mKeySet;
    std::unique_ptr<SubqueryKeySet>* mKeySetOfRows = &mKeySet;
};

// The subqueries of the expression trees one run of a statement evaluates: each uncorrelated
// one reads its rows once in the run (see `Subquery::BeginRun`).
class SubqueryRun {
public:
    explicit SubqueryRun(RunData data = RunData::kChanging) : mData(data) {}
    SubqueryRun(const SubqueryRun&) = delete;
    SubqueryRun& operator=(const SubqueryRun&) = delete;
    ~SubqueryRun();

    // `tree` may be null.
    void Add(const smart_ptr<I_ENode>& tree);
    // Whether no tree added holds a subquery.
    bool get_IsEmpty() const noexcept { return mSubqueries.empty(); }

private:
    void Collect(I_ENode& node, u32 depth);

    RunData mData;
    std::vector<smart_ptr<I_ENode>> mHolders;  // keep each subquery's node alive
    std::vector<Subquery*> mSubqueries;
};

// (SELECT x ...) as a value: exactly one row and one column, else xCardinalitySQLError 0x21000
// (no row, several rows) or 0x21503 (not one column).
class ENode_QExpr final : public ENode, public I_SqlNode {
public:
    explicit ENode_QExpr(smart_ptr<Node_QueryExpr> query);

    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<ENode_QExpr, I_ENode, I_Node, I_SqlNode>(this, iid);
    }

    ENodeDataType get_DataType() override;
    // The type of the query's column, when it is a SELECT.
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override;
    i32 get_Long(RecID) override;
    i64 get_LLong(RecID) override;
    double get_Double(RecID) override;
    std::optional<String> get_String(RecID, i32 limit) override;
    UChar* CopyString(RecID, UChar* buffer, u32 capacity) override;
    smart_ptr<I_Value> MakeValue() override { return Fetch(); }
    // A text is as long as its column allows, where that is fixed; else the length known is
    // that of the value read last, and asking it runs nothing.
    void ComputeLengthState() override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void Dump(I_OStream& stream) override;

    void Execute(SqlEnvironment*, smart_ptr<Node_Explain>) override {}
    // The subquery may read columns of the statement around it: it then runs for each row. A
    // select list of other than one expression is 0x21503 here already.
    void Check(SqlEnvironment* env) override;
    void PositionOnRow(std::span<const RecID> rows) override { mSubquery.put_OuterJoinRow(rows); }
    bool IsConstant() override { return !mSubquery.get_IsCorrelated() && ENode::IsConstant(); }
    void CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override { mSubquery.CollectOuterFields(fields); }
    Subquery& get_Subquery() noexcept { return mSubquery; }
    Subquery* get_OwnSubquery() noexcept override { return &mSubquery; }

private:
    ~ENode_QExpr() override = default;

    // The one value of a fresh run; the NULL flag follows it.
    smart_ptr<I_Value> Fetch();

    Subquery mSubquery;
};

// The subquery predicates. Each keeps its tested operands as arguments, so that preparing
// the predicate binds them, and its subquery beside them. Preparing names the node
// "PREDICATE". Its dump is the heading, then one level deeper the lines before the operands,
// the operands, the query and the lines after it.
class ENode_Pred_Primary_Sql : public ENode_Pred_Primary, public I_SqlNode {
public:
    void* QueryInterface(InterfaceID iid) noexcept override {
        if (iid == ENode_Pred::kIID) return static_cast<ENode_Pred*>(this);
        return InterfaceTableQueryInterface<ENode_Pred_Primary_Sql, I_ENode, I_Node, I_SqlNode>(this, iid);
    }

    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void Dump(I_OStream& stream) override;
    virtual void DumpLinesBefore(I_OStream&) {}
    virtual void DumpLinesAfter(I_OStream&) {}
    void Execute(SqlEnvironment*, smart_ptr<Node_Explain>) override {}
    void Check(SqlEnvironment* env) override { mSubquery.Check(env); }
    // The operands' fields and those of the statement around that the subquery reads.
    void CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override;
    Subquery& get_Subquery() noexcept { return mSubquery; }
    Subquery* get_OwnSubquery() noexcept override { return &mSubquery; }

protected:
    ENode_Pred_Primary_Sql(const char* name, smart_ptr<Node_QueryExpr> query);
    ~ENode_Pred_Primary_Sql() override = default;

    Subquery mSubquery;
};

// EXISTS (subquery): TRUE when it gives a row; it stops at the first. The subquery may read
// columns of the statement around it: each evaluation runs it afresh for the tested row.
class ENode_Pred_Exists final : public ENode_Pred_Primary_Sql {
public:
    explicit ENode_Pred_Exists(smart_ptr<Node_QueryExpr> query);
    i32 get_Long(RecID recID) override;
    void PositionOnRow(std::span<const RecID> rows) override { mSubquery.put_OuterJoinRow(rows); }
    void Check(SqlEnvironment* env) override { mSubquery.CheckCorrelated(env); }
    // A correlated subquery gives an answer of its own for each tested row.
    bool IsConstant() override { return !mSubquery.get_IsCorrelated() && ENode_Pred_Primary_Sql::IsConstant(); }
    // A correlated subquery reads tables of the statement beside its operands' one.
    u32 get_JoinIndex() override { return mSubquery.get_IsCorrelated() ? 0 : ENode_Pred_Primary_Sql::get_JoinIndex(); }
    EPredKind get_PredKind() override { return kPredExists; }
};

// UNIQUE (subquery): FALSE when two rows without NULL are equal in every column, else TRUE;
// never UNKNOWN.
class ENode_Pred_Unique final : public ENode_Pred_Primary_Sql {
public:
    explicit ENode_Pred_Unique(smart_ptr<Node_QueryExpr> query);
    i32 get_Long(RecID) override;

private:
    // The answer for the rows read last.
    u64 mSerial = ~u64{0};
    bool mUnique = true;
};

// The rows of a subquery as a hashed set of keys, for tests of equality with x: integers by
// their value, numbers with a real among them as doubles, texts by the collation `=` would use
// (x's, when x is a stored text column) or by code units. Built once for each read of the rows; where x and a column
// are of other kinds, no set is made and the rows are compared one by one.
class SubqueryKeySet {
public:
    // Builds the set for these rows and operands unless it was built for them already.
    void Build(const std::vector<Subquery::Row>& rows, u64 serial, I_ENode& operands);
    bool get_Usable() const noexcept { return mUsable; }
    bool get_HasNullRow() const noexcept { return mHasNullRow; }
    // Whether a row without NULL equals x; x holds no NULL.
    bool Contains(I_ENode& operands, RecID recID);

private:
    // kBytes: a binary, BLOB or Picture column, keyed by its bytes.
    enum class KeyKind { kInteger, kUnsigned, kReal, kText, kBytes };
    bool KeyOfOperands(I_ENode& operands, RecID recID, std::string& key);

    u64 mSerial = ~u64{0};
    bool mUsable = false;
    bool mHasNullRow = false;
    std::vector<KeyKind> mKinds;
    std::vector<I_Collator*> mCollators;
    std::unordered_set<std::string> mKeys;
    std::string mKey;        // the key of the operands, reused for each test
    std::string mPart;       // one text's collation key, reused
    std::vector<u8> mBytes;  // one value's bytes, reused
};

// The comparisons of the elements of x with the values of each row of a subquery, for tests
// that no key set serves: made once for each read of the rows, so that an evaluation builds
// no node.
class SubqueryRowTests {
public:
    // `opCode` the ordering operator, or = for equality alone.
    void Build(const std::vector<Subquery::Row>& rows, u64 serial, I_ENode& operands, i32 opCode);
    // Whether element i (from 1) of x equals row r's value, or is ordered to it by the
    // operator; UNKNOWN where either side is NULL.
    ENode_Pred& Equal(size_t r, u32 i) { return *mEqual[r * mWidth + i - 1]; }
    ENode_Pred& Order(size_t r, u32 i) { return *mOrder[r * mWidth + i - 1]; }

private:
    u64 mSerial = ~u64{0};
    u32 mWidth = 0;
    std::vector<smart_ptr<ENode_Pred>> mEqual;
    std::vector<smart_ptr<ENode_Pred>> mOrder;  // empty for equality alone
};

// A predicate that tests a value or a row x against the rows of a subquery, which may read
// columns of the statement around it: it then runs for each tested row.
class ENode_Pred_Row_Subq : public ENode_Pred_Primary_Sql {
public:
    // A select list of expressions whose count is not x's width is 0x21503 here already.
    void Check(SqlEnvironment* env) override;
    void PositionOnRow(std::span<const RecID> rows) override;
    bool IsConstant() override { return !mSubquery.get_IsCorrelated() && ENode_Pred_Primary_Sql::IsConstant(); }
    // A correlated subquery reads tables of the statement beside its operands' one.
    u32 get_JoinIndex() override { return mSubquery.get_IsCorrelated() ? 0 : ENode_Pred_Primary_Sql::get_JoinIndex(); }

protected:
    ENode_Pred_Row_Subq(const char* name, const ArrayOfSmartPtrs<I_ENode>& row, smart_ptr<Node_QueryExpr> query);
    ~ENode_Pred_Row_Subq() override = default;

    // The subquery's rows for the tested record, or null when x holds a NULL. A result whose
    // width is not x's is 0x21503.
    const std::vector<Subquery::Row>* RowsFor(RecID recID);
};

// x [NOT] IN (subquery), x one value: x is compared with each row as "=" compares, without
// narrowing either side. Never UNKNOWN: an x holding NULL is FALSE both ways, and rows holding
// NULL are passed over, so 3 NOT IN (1, NULL) is TRUE. A result of other than one column is
// 0x21503. A date or time x against a number column of a SELECT is refused (0x0A000), as in a
// list of values.
class ENode_Pred_In_Subq : public ENode_Pred_Row_Subq {
public:
    ENode_Pred_In_Subq(smart_ptr<I_ENode> operand, smart_ptr<Node_QueryExpr> query, bool isNot);
    void Check(SqlEnvironment* env) override;
    i32 get_Long(RecID recID) override;
    void DumpLinesBefore(I_OStream& stream) override;

protected:
    // The row form: x is a row, compared element by element.
    ENode_Pred_In_Subq(const char* name, const ArrayOfSmartPtrs<I_ENode>& row, smart_ptr<Node_QueryExpr> query,
                       bool isNot);

private:
    const bool mIsNot;
    SubqueryRowTests mTests;
};

// (x1, x2, ...) [NOT] IN (subquery): as for one value, a row holding a NULL being FALSE both
// ways. A result whose width is not the row's is 0x21503.
class ENode_Pred_Row_In_Subq final : public ENode_Pred_In_Subq {
public:
    ENode_Pred_Row_In_Subq(const ArrayOfSmartPtrs<I_ENode>& row, smart_ptr<Node_QueryExpr> query, bool isNot);
    // The name tells NOT.
    void DumpLinesBefore(I_OStream&) override {}
};

// x op ALL / SOME / ANY (subquery), x a value or a row. A row is compared with each
// subquery row left to right: the first unequal pair decides by op, rows equal throughout
// satisfy =, <= and >=, and a NULL met before the deciding pair leaves the row undecided.
// SOME and ANY hold when a row satisfies the comparison, undecided rows passed over; ALL holds
// when every row does, also over no row, and fails at an undecided row. An x holding NULL
// fails. Never UNKNOWN. The outer-join markers *=, =* and *=* hold for no row: they fail
// SOME and ANY, and ALL but over no row.
//
// The subquery is a SELECT with one expression for each element of x (else 0x21000), as many
// as x has (else 0x21503), each of the kind of its element: an integer compared with a column
// of reals is 0x21000. A kind known only once the query runs is not compared.
class ENode_Pred_Row_QuantCmp final : public ENode_Pred_Row_Subq {
public:
    // `quantifier` 0 ALL, 1 SOME, 2 ANY; `opCode` 1 to 9.
    ENode_Pred_Row_QuantCmp(const ArrayOfSmartPtrs<I_ENode>& row, smart_ptr<Node_QueryExpr> query, i32 opCode,
                            i32 quantifier);
    void Check(SqlEnvironment* env) override;
    i32 get_Long(RecID recID) override;
    void DumpLinesAfter(I_OStream& stream) override;

private:
    // The comparison of x with the least or the greatest value of a column of numbers, which
    // decides an ordering comparison over all rows; built once for each read of the rows.
    void BuildBound(const std::vector<Subquery::Row>& rows);
    // 1 when x satisfies the comparison with row r, 0 when not, -1 when a NULL leaves it open.
    i32 CompareWith(const Subquery::Row& row, size_t r, RecID recID);

    const i32 mOpCode;
    const i32 mQuantifier;
    const bool mAll;
    SubqueryRowTests mTests;
    u64 mBoundSerial = ~u64{0};
    bool mBoundUsable = false;
    bool mBoundHasNull = false;
    smart_ptr<ENode_Pred> mBoundTest;  // null when no row holds a value
};

// x MATCH [UNIQUE] [PARTIAL | FULL] (subquery), with `kind` 0 neither, 1 PARTIAL, 2 FULL.
// A NULL x matches. Otherwise x matches when a subquery row equals it, with UNIQUE exactly one.
// Never UNKNOWN. A result of other than one column is 0x21503.
class ENode_Pred_Match : public ENode_Pred_Primary_Sql {
public:
    ENode_Pred_Match(smart_ptr<I_ENode> operand, smart_ptr<Node_QueryExpr> query, bool unique, i32 kind);
    i32 get_Long(RecID recID) override;
    void DumpLinesAfter(I_OStream& stream) override;

protected:
    // The row form, below.
    ENode_Pred_Match(const char* name, const ArrayOfSmartPtrs<I_ENode>& row, smart_ptr<Node_QueryExpr> query,
                     bool unique, i32 kind);

private:
    const bool mUnique;
    const i32 mKind;
    SubqueryRowTests mTests;
    std::vector<char> mNullElements;  // of x, for each evaluation
};

// (x1, x2, ...) MATCH [UNIQUE] [PARTIAL | FULL] (subquery). A row of only NULLs matches; with
// some NULLs the simple form matches, FULL does not, and PARTIAL compares the other elements.
// Otherwise the row matches when a subquery row equals it (in the compared elements), with
// UNIQUE exactly one. Never UNKNOWN. A result whose width is not the row's is 0x21503.
class ENode_Pred_Row_Match final : public ENode_Pred_Match {
public:
    ENode_Pred_Row_Match(const ArrayOfSmartPtrs<I_ENode>& row, smart_ptr<Node_QueryExpr> query, bool unique, i32 kind);
};

smart_ptr<I_ENode> CreateMatchPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                        bool unique, i32 kind);

// The predicates over a subquery that the walker builds.
smart_ptr<I_ENode> CreateInSubqueryPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                             bool isNot);
smart_ptr<I_ENode> CreateRowQuantCmpPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                              i32 opCode, i32 quantifier);

}  // namespace kor::ksql
