#include "sql/expressions/subqueries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expressions/fields/field_desc.h"
#include "expressions/fields/field_node.h"
#include "expressions/variables/const_from_value.h"
#include "expressions/variables/type_def.h"
#include "frame/error_codes.h"
#include "kor/blob.h"
#include "kor/field.h"
#include "kshared/io/stream.h"
#include "kshared/values/hex_text.h"
#include "kshared/values/value.h"
#include "kshared/values/value_factory.h"
#include "search/predicates/comparisons.h"
#include "search/predicates/operand_order.h"
#include "search/predicates/set_predicates.h"
#include "sql/aggregates/aggregate_base.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/core/width_mismatch.h"
#include "sql/expressions/collation_key.h"
#include "sql/expressions/row_predicates.h"
#include "sql/query/query_expr.h"
#include "sql/query/select_list.h"
#include "sql/query/set_operations.h"
#include "sql/query/table_expr.h"
#include "sql/query/table_ref.h"
#include "sql/statements/data/field_writes.h"

namespace kor::ksql {

namespace {

// What 0x21000 says of the subquery that is no simple SELECT of expressions.
constexpr const char* kNotSimpleSelect = "must be a simple SELECT of one expression";

const char* KindWord(ENodeDataType kind) noexcept {
    switch (kind) {
        case kDataInteger:
            return "an integer";
        case kDataDouble:
            return "a double";
        case kDataDateTime:
            return "a date-time";
        case kDataDate:
            return "a date";
        case kDataTime:
            return "a time";
        default:
            return "a text";
    }
}

ENodeDataType KindOf(const I_Value& value) noexcept {
    switch (value.get_Category()) {
        case kCategorySigned:
        case kCategoryUnsigned:
            return kDataInteger;
        case kCategoryReal:
            return kDataDouble;
        case kCategoryDate:
            return kDataDate;
        case kCategoryTime:
            return kDataTime;
        case kCategoryDateTime:
            return kDataDateTime;
        default:
            return kDataString;
    }
}

// The value a row keeps of a result column. A BLOB-kind column's value names its data through
// the cursor, which is closed before the row is read: the row keeps the data itself, as a binary
// value.
smart_ptr<I_Value> KeptValue(I_Field& field) {
    if (!IsBlobKind(field.get_Type())) return field.get_Value()->Clone(true);
    const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(&field);
    std::vector<u8> bytes(blob && !field.get_IsNull() ? blob->get_DataSize() : 0);
    if (!bytes.empty()) blob->ReadData(bytes.data(), u32(bytes.size()));
    smart_ptr<I_Value> value = internal::CreateValue(kTypeVarBinary, kValueNullable, std::uintptr_t(bytes.size()));
    if (!blob || field.get_IsNull())
        value->put_IsNull(true);
    else
        query_interface<I_ValueBinary>(value.get())->put_Data(bytes.data(), u32(bytes.size()));
    return value;
}

bool IsBlobColumn(I_ENode& expression) {
    if (expression.get_NodeKind() != kNodeField) return false;
    const smart_ptr<I_Field> field = expression.get_Field();
    return field && IsBlobKind(field->get_Type());
}

// A constant that stands for a row's value in a comparison with `element`. Binary values have
// no constant of their own: their hexadecimal text, the form binary values show and compare
// in, stands for them before a binary, BLOB or Picture column, which compares the bytes it
// spells, and before a text; before anything else a binary value equals nothing.
smart_ptr<I_ENode> RowValueConstant(const smart_ptr<I_Value>& value, I_ENode& element) {
    const VALUE_CATEGORY category = value->get_Category();
    if (category != kCategoryBinary && category != kCategoryLargeObject) return MakeConstFromValue2(value);
    if (!IsByteColumn(element) && element.get_DataType() != kDataString) return nullptr;
    return MakeConstFromValue(kTypeText, value, nullptr);
}

bool HasNull(const Subquery::Row& row) noexcept {
    return std::any_of(row.begin(), row.end(), [](const smart_ptr<I_Value>& v) { return v->get_IsNull(); });
}

// Compares rows column by column; rows of one result have the same column types.
int CompareRows(const Subquery::Row& a, const Subquery::Row& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (const int order = a[i]->Compare(*b[i]); order != 0) return order;
    return 0;
}

// The type of a column that holds `expression`'s values. An unsigned 64-bit column keeps its
// type: as a signed one its upper half would read as negative numbers.
VALUE_TYPE ColumnType(I_ENode& expression, u16& flag, u32& length) {
    const VALUE_TYPE type = expression.get_FieldType(flag, length);
    if (type == kTypeLLong && expression.get_NodeKind() == kNodeField)
        if (const smart_ptr<I_Field> field = expression.get_Field())
            if (field->get_Type() == kTypeULLong) return field->get_Type();
    return type;
}

// A column of the statement around a correlated subquery, read inside it: the outer table's
// value at the outer row being tested, whatever inner row the subquery is at. It moves no
// table's current record. Binding prepares the written reference in the outer environment.
class ENode_OuterColumn final : public ENode {
    template <class F>
    auto Read(F read) {
        if (!mOuterRow->row.empty()) mLeaf->PositionOnRow(mOuterRow->row);
        auto value = read(*mLeaf, mOuterRow->recID);
        mIsNull = mLeaf->IsNull();

        return value;
    }

public:
    // `levels` counts the statements between: 0 for the one right around the subquery.
    ENode_OuterColumn(smart_ptr<ENode_Field_Desc> written, const Subquery::OuterRow* outerRow, u32 levels)
        : ENode(kNodeOther), mWritten(std::move(written)), mOuterRow(outerRow), mLevels(levels) {}

    u32 get_Levels() const noexcept { return mLevels; }
    // Whether it reads a field of a table that `env`'s database keeps, whose records keep
    // their numbers while a statement runs; a grouped or derived table is made anew for each
    // run of the query it serves.
    bool ReadsStoredField(SqlEnvironment& env) const {
        if (!mLeaf || mLeaf->get_NodeKind() != kNodeField || !env.database) return false;
        const smart_ptr<I_Field> field = mLeaf->get_Field();
        const smart_ptr<I_Table> table = field ? field->get_Table() : nullptr;
        if (!table) return false;
        const smart_ptr<I_TableEx> stored = env.database->FindTable(table->get_Name());
        return stored && stored.get() == query_interface<I_TableEx>(table.get()).get();
    }

    void Bind(Environment* outer) {
        smart_ptr<I_ENode> leaf = mWritten->Prepare(outer);
        mLeaf = leaf ? std::move(leaf) : smart_ptr<I_ENode>(mWritten);
        mDataType = mLeaf->get_DataType();
    }

    ENodeDataType get_DataType() override { return mDataType; }
    i32 get_Long(RecID) override {
        return Read([](I_ENode& n, RecID r) { return n.get_Long(r); });
    }
    i64 get_LLong(RecID) override {
        return Read([](I_ENode& n, RecID r) { return n.get_LLong(r); });
    }
    double get_Double(RecID) override {
        return Read([](I_ENode& n, RecID r) { return n.get_Double(r); });
    }
    std::optional<String> get_String(RecID, i32 limit) override {
        return Read([limit](I_ENode& n, RecID r) { return n.get_String(r, limit); });
    }
    UChar* CopyString(RecID, UChar* buffer, u32 capacity) override {
        return Read([buffer, capacity](I_ENode& n, RecID r) { return n.CopyString(r, buffer, capacity); });
    }
    // Its value changes with the outer row, so that no search takes it as fixed.
    bool IsConstant() override { return false; }
    // A comparison orders its texts as the outer column's own, and reads its numbers as the
    // column's type.
    ENodeSpecialTag get_SpecialTag() override { return kTagOuterColumn; }
    I_Collator* get_Collator() override { return mLeaf ? mLeaf->get_Collator() : nullptr; }
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override {
        return mLeaf ? ColumnType(*mLeaf, flag, length) : ENode::get_FieldType(flag, length);
    }
    smart_ptr<I_ENode> Prepare(Environment*) override { return nullptr; }
    // The outer statement's field that it reads.
    void CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override {
        if (mLeaf) mLeaf->CollectFields(std::move(fields));
    }
    void Dump(I_OStream& stream) override {
        DumpLine(stream, "OuterColumn");
        DumpIndentGuard deeper(stream);
        mWritten->Dump(stream);
    }

private:
    ~ENode_OuterColumn() override = default;

    smart_ptr<ENode_Field_Desc> mWritten;
    smart_ptr<I_ENode> mLeaf;
    const Subquery::OuterRow* mOuterRow;
    const u32 mLevels;
};

// The environment a subquery's query is checked in. While that check runs it tells which
// statement is around the subquery, so that a subquery nested inside reads that statement's
// columns too: at the row the enclosing subquery is being run for, which then runs afresh for
// each of its own rows as well.
class SubqueryEnvironment final : public SqlEnvironment {
public:
    using SqlEnvironment::SqlEnvironment;

    SqlEnvironment* outer = nullptr;  // null outside the check
    const Subquery::OuterRow* outerRow = nullptr;
    bool* nestedCorrelated = nullptr;
    Subquery* subquery = nullptr;  // the enclosing subquery, told of each outer column read through it
};

bool IsUnknownName(const xException& error) noexcept {
    return error.get_ErrorCode() == ::kor::err::kNameNotFound || error.get_ErrorCode() == ::kor::err::kUnknownQualifier;
}

// Whether the written reference names something in `env` (a column, a link, a variable).
bool ResolvesIn(ENode_Field_Desc& written, SqlEnvironment& env) {
    try {
        written.Prepare(&env);
        return true;
    } catch (const xException& error) {
        if (IsUnknownName(error)) return false;
        throw;
    }
}

// Whether `name` is an unqualified alias of `aliases`: HAVING reads such a name as the result
// column, which hides an outer column of that name.
bool IsSelectAlias(const ENode_Field_Desc& name, const Node_SelectList* aliases) {
    if (aliases == nullptr || !name.get_QualifierText().empty()) return false;
    for (const smart_ptr<SelectList_Elem>& element : aliases->get_Elements()) {
        const auto* item = dynamic_cast<const SelectList_Elem_Expr*>(element.get());
        if (item != nullptr && item->get_Alias() == name.get_FieldNameText()) return true;
    }
    return false;
}

// How the references of one SELECT of a subquery are read: names that `inner` (the SELECT's
// own FROM list, or null for only binding what is there) does not resolve but `outer` does
// become outer columns.
struct OuterBinding {
    Subquery& subquery;
    SqlEnvironment* inner;
    SqlEnvironment& outer;
    const Subquery::OuterRow* outerRow;
    const Node_SelectList* aliases;  // the names HAVING reads as result columns, or null
    const Node_TableExpr* from;      // the SELECT's own table expression, or null
};

// Whether `name` may be a column of a subquery, a view or the WITH query of the FROM list,
// whose rows, and so whose names, exist only once the query runs. A column of unknown name (a
// star in its select list) takes every unqualified name.
bool NamesLateColumn(const ENode_Field_Desc& name, const Node_TableExpr* from) {
    if (from == nullptr) return false;
    const std::string& qualifier = name.get_QualifierText();
    for (const Node_Table_NonJoin* leaf : from->JoinLeaves()) {
        const smart_ptr<Node_QueryExpr>& query = leaf->get_Query();
        if (!query) continue;
        if (!qualifier.empty()) {
            if (qualifier == leaf->get_Alias() || (leaf->get_Alias().empty() && qualifier == leaf->get_TableName()))
                return true;
            continue;
        }
        // A view that declares its column names shows those, whatever its query calls them.
        const SqlEnvironment* own = query->get_OwnEnvironment();
        if (own != nullptr && own->viewColumnNames && own->viewColumnNames->HasColumnNames()) {
            if (own->viewColumnNames->Declares(StringFromUTF8(name.get_FieldNameText()))) return true;
            continue;
        }
        if (query->FindResultColumn(std::string(), name.get_FieldNameText()) != 0) return true;
        const smart_ptr<Node_SelectList> list = query->get_Select();
        if (!list) return true;
        for (const smart_ptr<SelectList_Elem>& element : list->get_Elements())
            if (dynamic_cast<const SelectList_Elem_Expr*>(element.get()) == nullptr) return true;
    }
    return false;
}

// The environment `levels` statements out from the one right around the subquery, with the
// row its columns are read at; none when the subqueries do not nest so deep. `read`, when
// given, is the column that reads there: the subquery and each enclosing one passed on the way
// learn that they read outside through it.
struct OuterLevel {
    SqlEnvironment* env;
    const Subquery::OuterRow* row;
};

std::optional<OuterLevel> LevelOut(const OuterBinding& binding, u32 levels, const smart_ptr<I_ENode>* read) {
    OuterLevel level{&binding.outer, binding.outerRow};
    if (read != nullptr) binding.subquery.AddOuterColumn(*read, levels > 0);
    for (u32 i = 0; i < levels; ++i) {
        auto* nested = dynamic_cast<SubqueryEnvironment*>(level.env);
        if (nested == nullptr || nested->outer == nullptr) return std::nullopt;
        if (read != nullptr) {
            *nested->nestedCorrelated = true;
            nested->subquery->AddOuterColumn(*read, levels > i + 1);
        }
        level = {nested->outer, nested->outerRow};
    }
    return level;
}

// The outer column that stands for `node`, or null when `node` is a name of the query's own.
// A name is looked up from the nearest statement outwards.
smart_ptr<I_ENode> OuterColumnFor(const smart_ptr<I_ENode>& node, const OuterBinding& binding, bool& found) {
    if (auto* column = dynamic_cast<ENode_OuterColumn*>(node.get())) {
        if (const std::optional<OuterLevel> level = LevelOut(binding, column->get_Levels(), &node))
            column->Bind(level->env);
        found = true;
        return nullptr;
    }
    const smart_ptr<ENode_Field_Desc> written = ENode_Field_Desc::CastFrom(node);
    // An empty FROM list would take a qualifier as any table of the database: it names nothing.
    if (!written || binding.inner == nullptr || IsSelectAlias(*written, binding.aliases) ||
        NamesLateColumn(*written, binding.from) ||
        (!binding.inner->tables->get_IsEmpty() && ResolvesIn(*written, *binding.inner)))
        return nullptr;
    for (u32 levels = 0;; ++levels) {
        const std::optional<OuterLevel> level = LevelOut(binding, levels, nullptr);
        if (!level) return nullptr;
        if (!level->env->tables || level->env->tables->get_IsEmpty() || !ResolvesIn(*written, *level->env)) continue;
        smart_ptr<I_ENode> column = make_counted<ENode_OuterColumn>(written, level->row, levels);
        LevelOut(binding, levels, &column);
        static_cast<ENode_OuterColumn&>(*column).Bind(level->env);
        found = true;
        return column;
    }
}

// Whether the arguments of `aggregate` read an outer column and nothing of the query's own: no
// column of its tables, no subquery. Such an aggregate groups the rows of the statement around.
bool AggregatesOnlyOuterRows(I_ENode& aggregate) {
    bool outer = false;
    std::vector<smart_ptr<I_ENode>> pending;
    for (u32 i = 1, n = aggregate.get_ChildCount(); i <= n; ++i)
        if (smart_ptr<I_ENode> child = aggregate.get_Child(i)) pending.push_back(std::move(child));
    while (!pending.empty()) {
        const smart_ptr<I_ENode> node = std::move(pending.back());
        pending.pop_back();
        if (node->get_SpecialTag() == kTagOuterColumn) {
            outer = true;
            continue;
        }
        if (node->get_NodeKind() == kNodeField) return false;
        auto* sqlNode = static_cast<I_SqlNode*>(node->QueryInterface(I_SqlNode::kIID));
        if (sqlNode != nullptr && sqlNode->get_OwnSubquery() != nullptr) return false;
        for (u32 i = 1, n = node->get_ChildCount(); i <= n; ++i)
            if (smart_ptr<I_ENode> child = node->get_Child(i)) pending.push_back(std::move(child));
        if (auto* in = dynamic_cast<ENode_Pred_In*>(node.get()))
            if (const smart_ptr<I_ENode>& tested = in->get_LeftOperand()) pending.push_back(tested);
    }
    return outer;
}

// An aggregate of only outer columns would make the statement around an aggregate query, which
// a subquery cannot do; read as the subquery's own, it would sum one outer row for each of the
// subquery's rows.
void RefuseOuterAggregate(I_ENode& aggregate) {
    if (!AggregatesOnlyOuterRows(aggregate)) return;
    throw xFeatureError(0x0A000,
                        String("An aggregate of only the outer statement's columns inside a subquery (SELECT (SELECT "
                               "SUM(t.a) FROM u) FROM t): aggregate in the outer statement (SELECT SUM(a) FROM t), "
                               "or name a column of the subquery's own table (SELECT (SELECT SUM(u.a) FROM t u WHERE "
                               "u.a < t.a) FROM t)"));
}

// Puts an outer column in place of each reference of `node`'s operands that the binding reads
// outside, and binds the outer columns already there. Answers whether the tree reads an outer
// column.
bool BindOuterColumns(const smart_ptr<I_ENode>& node, const OuterBinding& binding, u32 depth) {
    if (depth > 10000) return false;
    bool found = false;
    // IN keeps its tested operand beside the list, apart from its operands.
    if (auto* in = dynamic_cast<ENode_Pred_In*>(node.get())) {
        const smart_ptr<I_ENode> x = in->get_LeftOperand();
        if (dynamic_cast<ENode_OuterColumn*>(x.get()) != nullptr || ENode_Field_Desc::CastFrom(x)) {
            if (smart_ptr<I_ENode> column = OuterColumnFor(x, binding, found)) in->put_Left(std::move(column));
        } else {
            found = BindOuterColumns(x, binding, depth + 1);
        }
    }
    for (u32 i = 1, n = node->get_ChildCount(); i <= n; ++i) {
        const smart_ptr<I_ENode> child = node->get_Child(i);
        if (!child) continue;
        if (dynamic_cast<ENode_OuterColumn*>(child.get()) != nullptr || ENode_Field_Desc::CastFrom(child)) {
            if (smart_ptr<I_ENode> column = OuterColumnFor(child, binding, found))
                node->put_Argument(i, std::move(column));
        } else {
            found = BindOuterColumns(child, binding, depth + 1) || found;
        }
    }
    if (found && dynamic_cast<ENode_Func_Agr*>(node.get()) != nullptr) RefuseOuterAggregate(*node);
    return found;
}

// The SELECTs whose rows a query gives: the query itself, or every operand of its set
// operations. Operands nest as deep as the chain is long, so the walk keeps its own stack.
std::vector<Node_QuerySelect*> SelectsOf(Node_QueryExpr& query) {
    std::vector<Node_QuerySelect*> selects;
    std::vector<Node_QueryExpr*> pending{&query};
    while (!pending.empty()) {
        Node_QueryExpr* next = pending.back();
        pending.pop_back();
        if (auto* select = dynamic_cast<Node_QuerySelect*>(next)) {
            selects.push_back(select);
        } else if (auto* operation = dynamic_cast<Node_RelationalAlgebra*>(next)) {
            if (operation->get_Right()) pending.push_back(operation->get_Right().get());
            if (operation->get_Left()) pending.push_back(operation->get_Left().get());
        }
    }
    return selects;
}

// Binds the outer references of every clause of `select`: its select list, WHERE, GROUP BY
// and HAVING. An outer column in GROUP BY holds one value in a run: it splits no group.
bool BindSelectOuterColumns(Node_QuerySelect& select, OuterBinding binding) {
    bool found = false;
    binding.from = select.get_TableExpr().get();
    const smart_ptr<Node_SelectList> list = select.get_Select();
    if (list)
        for (const smart_ptr<SelectList_Elem>& element : list->get_Elements()) {
            auto* item = dynamic_cast<SelectList_Elem_Expr*>(element.get());
            if (item == nullptr || !item->get_Expression()) continue;
            if (smart_ptr<I_ENode> column = OuterColumnFor(item->get_Expression(), binding, found))
                item->put_Expression(std::move(column));
            else
                found = BindOuterColumns(item->get_Expression(), binding, 0) || found;
        }
    if (const smart_ptr<Node_TableExpr>& from = select.get_TableExpr()) {
        if (from->get_Where()) found = BindOuterColumns(from->get_Where(), binding, 0) || found;
        if (const smart_ptr<Node_TableExpr::ExpressionList>& groupBy = from->get_GroupBy())
            for (u32 i = 1, n = groupBy->get_Count(); i <= n; ++i)
                if (smart_ptr<I_ENode> column = OuterColumnFor(groupBy->get_Item(i), binding, found))
                    groupBy->put_Item(i, std::move(column));
        binding.aliases = list.get();
        if (from->get_Having()) found = BindOuterColumns(from->get_Having(), binding, 0) || found;
    }
    return found;
}

}  // namespace

// ---- the subquery

Subquery::Subquery(smart_ptr<Node_QueryExpr> query) : mQuery(std::move(query)) {}

Subquery::~Subquery() = default;

void Subquery::Check(SqlEnvironment* env) {
    mOuterColumns.clear();
    mReadsFurther = false;
    CheckIn(env, false);
}

void Subquery::AddOuterColumn(const smart_ptr<I_ENode>& column, bool further) {
    if (further) mReadsFurther = true;
    if (std::find(mOuterColumns.begin(), mOuterColumns.end(), column) == mOuterColumns.end())
        mOuterColumns.push_back(column);
}

void Subquery::CollectOuterFields(const smart_ptr<ArrayOfSmartPtrs<I_Field>>& fields) {
    for (const smart_ptr<I_ENode>& column : mOuterColumns) column->CollectFields(fields);
}

void Subquery::CheckIn(SqlEnvironment* env, bool correlated) {
    mNestedCorrelated = false;
    if (env == nullptr || !mQuery) return;
    // A fresh environment at each check: the query's FROM list is resolved anew.
    auto own = std::make_unique<SubqueryEnvironment>(env->get_SqlDatabase(), env->get_SharedSqlText(), nullptr);
    own->firstCursorOption = env->firstCursorOption;
    own->cursorLockOption = env->cursorLockOption;
    own->thirdCursorOption = env->thirdCursorOption;
    // Inside a trigger's body NEW and OLD name the firing record in a subquery too.
    own->trigger = env->trigger;
    if (correlated) {
        own->outer = env;
        own->outerRow = &mOuterRow;
        own->nestedCorrelated = &mNestedCorrelated;
        own->subquery = this;
    }
    mQuery->Check(own.get());
    own->outer = nullptr;
    // What the subquery reads, the statement around it reads: a change to one of those tables
    // or views reaches the statement's consumers (a view, a kept plan) as well.
    for (I_Goods* object : own->get_Touched()) env->AddTouched(object);
    mEnv = std::move(own);
    const auto* around = dynamic_cast<const SubqueryEnvironment*>(env);
    mEnclosing = around != nullptr ? around->subquery : nullptr;
    mKept.clear();
    mKeySetOfRows = &mKeySet;
    mKeptValues = 0;
    mFirstColumn = nullptr;
    mFirstColumnKnown = false;
    mHaveRows = false;
    mRows.clear();
}

namespace {

// Whether checking the query may pass names that are the outer statement's: HAVING over the
// result is bound to each run's result table, and every clause over a subquery or a view to
// that run's rows.
bool BindsAtRun(const Node_QuerySelect& select) {
    const smart_ptr<Node_TableExpr>& from = select.get_TableExpr();
    return from && (from->get_ResolveLate() || from->get_HavingReadsResult());
}

}  // namespace

void Subquery::CheckCorrelated(SqlEnvironment* env) {
    mOuterColumns.clear();
    mReadsFurther = false;
    if (env == nullptr || !env->tables || !mQuery) return Check(env);
    const std::vector<Node_QuerySelect*> selects = SelectsOf(*mQuery);
    // The outer columns met at an earlier check are bound to this outer environment.
    bool correlated = false;
    for (Node_QuerySelect* select : selects)
        correlated =
            BindSelectOuterColumns(*select, {*this, nullptr, *env, &mOuterRow, nullptr, nullptr}) || correlated;
    // Without FROM every name is the outer statement's; checking would take a qualified one as
    // any table of the database.
    for (Node_QuerySelect* select : selects)
        if (!select->get_TableExpr()) {
            SqlEnvironment none(env->get_SqlDatabase(), env->get_SharedSqlText(), nullptr);
            correlated =
                BindSelectOuterColumns(*select, {*this, &none, *env, &mOuterRow, nullptr, nullptr}) || correlated;
        }
    mCorrelated = correlated;
    bool checked = true;
    try {
        CheckIn(env, true);
    } catch (const xException& error) {
        if (!IsUnknownName(error)) throw;
        checked = false;
    }
    // Checking a table expression alone resolves its own FROM list before it fails at a name
    // it lacks; whatever that list does not name is looked up outside.
    bool probed = false;
    for (Node_QuerySelect* select : selects) {
        if (checked && !BindsAtRun(*select)) continue;
        probed = true;
        SqlEnvironment probe(env->get_SqlDatabase(), env->get_SharedSqlText(), nullptr);
        // Checking a subquery or a view of the FROM list puts its own tables beside the stored
        // ones: the query's names are those of its stored tables and of its late items' columns.
        SqlEnvironment stored(env->get_SqlDatabase(), env->get_SharedSqlText(), nullptr);
        const smart_ptr<Node_TableExpr>& from = select->get_TableExpr();
        if (from) try {
                from->Check(&probe);
            } catch (const xException& error) {
                if (!IsUnknownName(error)) throw;
            }
        const bool late = from && from->get_ResolveLate();
        if (late)
            for (const Node_Table_NonJoin* leaf : from->JoinLeaves())
                if (const u32 position = leaf->get_Position(); position != 0 && position <= probe.tables->get_Count())
                    stored.tables->AddItem(probe.tables->get_Item(position));
        correlated =
            BindSelectOuterColumns(*select, {*this, late ? &stored : &probe, *env, &mOuterRow, nullptr, nullptr}) ||
            correlated;
    }
    mCorrelated = correlated;
    // A probe checked the table expression in an environment of its own: the query is checked
    // again in its real one.
    if (probed) CheckIn(env, true);
    mOuterRowsStored = !mOuterColumns.empty();
    for (const smart_ptr<I_ENode>& column : mOuterColumns) {
        const auto* outer = dynamic_cast<const ENode_OuterColumn*>(column.get());
        mOuterRowsStored = mOuterRowsStored && outer != nullptr && outer->ReadsStoredField(*env);
    }
}

std::vector<Subquery::Row> Subquery::Run(u32 limit) {
    if (!mEnv) throw xCardinalitySQLError(err::kSubqueryNotScalar, kNotSimpleSelect);
    mEnv->resultCursor = nullptr;
    mQuery->Execute(mEnv.get(), nullptr);
    const smart_ptr<I_Cursor> cursor = std::move(mEnv->resultCursor);
    mEnv->resultCursor = nullptr;
    std::vector<Row> rows;
    if (!cursor) return rows;
    const u16 columns = cursor->get_FieldCount();
    const u32 count = std::min(cursor->get_RecordCount(), limit);
    rows.reserve(count);
    for (bool at = count > 0 && cursor->First(); at && rows.size() < count; at = cursor->Next()) {
        Row row;
        row.reserve(columns);
        for (u16 c = 1; c <= columns; ++c) row.push_back(KeptValue(*cursor->get_Field(c)));
        rows.push_back(std::move(row));
    }
    cursor->Close();
    return rows;
}

void Subquery::BeginRun(RunData data) noexcept {
    if (mRuns++ == 0) {
        mHaveRows = false;
        mRows.clear();
        ++mRunEpoch;
        mRunData = data;
    }
}

void Subquery::EndRun() noexcept {
    if (mRuns > 0) --mRuns;
}

namespace {

// The values that the rows kept for outer rows may hold in all, beyond which a subquery runs
// again for each row further out.
constexpr size_t kKeptValueLimit = size_t{1} << 20;

}  // namespace

// The enclosing subquery's rows of one run stay what they were until its next run: its result
// may be read, and its values computed, after the run has ended, as an uncorrelated subquery's
// rows are.
bool Subquery::KeepsRowsOfOuterRows() const noexcept {
    return mEnclosing != nullptr && !mReadsFurther && mOuterRowsStored && mEnclosing->mRunEpoch != 0 &&
           mEnclosing->mRunData == RunData::kFixed;
}

void Subquery::MakeOuterRowKey() {
    mKey.assign(mOuterRow.row.begin(), mOuterRow.row.end());
    mKey.push_back(mOuterRow.recID);
}

const std::vector<Subquery::Row>& Subquery::Rows(u32 limit) {
    mKeySetOfRows = &mKeySet;
    if (mHaveRows && !get_IsCorrelated()) return mRows;
    const bool keep = get_IsCorrelated() && KeepsRowsOfOuterRows();
    if (keep) {
        if (mKeptEpoch != mEnclosing->mRunEpoch) {
            mKept.clear();
            mKeptValues = 0;
            mKeptEpoch = mEnclosing->mRunEpoch;
        }
        MakeOuterRowKey();
        if (const auto kept = mKept.find(mKey); kept != mKept.end()) {
            mRowsSerial = kept->second.serial;
            mKeySetOfRows = &kept->second.keySet;
            return kept->second.rows;
        }
    }
    mHaveRows = false;
    mRows = Run(limit);
    ++mRunCount;
    mRowsSerial = ++mSerials;
    mHaveRows = mRuns > 0 && !get_IsCorrelated();
    if (keep) {
        const size_t values = mRows.size() * (mRows.empty() ? 0 : mRows.front().size()) + 1;
        if (mKeptValues + values <= kKeptValueLimit) {
            const auto kept = mKept.emplace(mKey, KeptRows{mRows, mRowsSerial, nullptr}).first;
            mKeySetOfRows = &kept->second.keySet;
            mKeptValues += values;
        }
    }
    return mRows;
}

SubqueryKeySet& Subquery::get_KeySet() {
    std::unique_ptr<SubqueryKeySet>& set = *mKeySetOfRows;
    if (!set) set = std::make_unique<SubqueryKeySet>();
    return *set;
}

SubqueryRun::~SubqueryRun() {
    for (Subquery* subquery : mSubqueries) subquery->EndRun();
}

void SubqueryRun::Add(const smart_ptr<I_ENode>& tree) {
    if (!tree) return;
    const size_t before = mSubqueries.size();
    Collect(*tree, 0);
    if (mSubqueries.size() > before) mHolders.push_back(tree);
}

void SubqueryRun::Collect(I_ENode& node, u32 depth) {
    if (depth > 10000) return;
    auto* sqlNode = static_cast<I_SqlNode*>(node.QueryInterface(I_SqlNode::kIID));
    if (Subquery* subquery = sqlNode != nullptr ? sqlNode->get_OwnSubquery() : nullptr) {
        subquery->BeginRun(mData);
        mSubqueries.push_back(subquery);
    }
    for (u32 i = 1, n = node.get_ChildCount(); i <= n; ++i)
        if (const smart_ptr<I_ENode> child = node.get_Child(i)) Collect(*child, depth + 1);
}

u16 Subquery::get_ColumnCount() { return mQuery ? mQuery->get_ColumnCount() : 0; }

namespace {

bool IsLate(const Node_QuerySelect& select) {
    return select.get_TableExpr() && select.get_TableExpr()->get_ResolveLate();
}

smart_ptr<I_ENode> ResultColumn(Node_QueryExpr& query, u32 position, u32 depth, bool& computedLate);

// Whether `node` reads a name not yet bound: over a view or a subquery of FROM, a column that
// only the run's rows give, whose kind the expression cannot know before.
bool ReadsUnboundName(I_ENode& node, u32 depth) {
    if (depth > 10000) return false;
    if (ENode_Field_Desc::CastFrom(smart_ptr<I_ENode>(&node))) return true;
    for (u32 i = 1, n = node.get_ChildCount(); i <= n; ++i)
        if (const smart_ptr<I_ENode> child = node.get_Child(i); child && ReadsUnboundName(*child, depth + 1))
            return true;
    return false;
}

// The column of a view or a subquery of `select`'s FROM list that `name` reads, or null.
smart_ptr<I_ENode> LateColumn(const Node_QuerySelect& select, const ENode_Field_Desc& name, u32 depth,
                              bool& computedLate) {
    const std::string& qualifier = name.get_QualifierText();
    for (const Node_Table_NonJoin* leaf : select.get_TableExpr()->JoinLeaves()) {
        const smart_ptr<Node_QueryExpr>& query = leaf->get_Query();
        if (!query) continue;
        if (!qualifier.empty() && qualifier != leaf->get_Alias() &&
            (!leaf->get_Alias().empty() || qualifier != leaf->get_TableName()))
            continue;
        // A view that declares its column names shows those, whatever its query calls them.
        const SqlEnvironment* own = query->get_OwnEnvironment();
        const bool declared = own != nullptr && own->viewColumnNames && own->viewColumnNames->HasColumnNames();
        const u32 position = declared ? own->viewColumnNames->PositionOf(StringFromUTF8(name.get_FieldNameText()))
                                      : query->FindResultColumn(std::string(), name.get_FieldNameText());
        if (position != 0) return ResultColumn(*query, position, depth + 1, computedLate);
    }
    return nullptr;
}

// What gives result column `position` (from 1) of a checked query, so that its kind and type
// are known before the query runs: the select list's expression, a leaf over the field a star
// shows, the column of a view or a subquery of the FROM list that a name reads, or a value of
// VALUES' first row. Null where that is known only once the query runs; `computedLate` tells
// of a value computed from the columns of a view or a subquery of FROM, which are bound only
// then.
smart_ptr<I_ENode> ResultColumn(Node_QueryExpr& query, u32 position, u32 depth, bool& computedLate) {
    if (depth > 64 || position == 0) return nullptr;
    if (auto* values = dynamic_cast<Node_QueryValues*>(&query)) {
        if (values->get_Rows().get_Count() == 0) return nullptr;
        const Node_QueryValues::Row& row = *values->get_Rows().get_Item(1);
        return position <= row.get_Count() ? row.get_Item(position) : nullptr;
    }
    auto* select = dynamic_cast<Node_QuerySelect*>(&query);
    const smart_ptr<Node_SelectList> list = query.get_Select();
    if (!list) return nullptr;
    const bool late = select != nullptr && IsLate(*select);
    u32 before = 0;
    for (const smart_ptr<SelectList_Elem>& element : list->get_Elements()) {
        if (const auto* item = dynamic_cast<const SelectList_Elem_Expr*>(element.get())) {
            if (++before != position) continue;
            const smart_ptr<I_ENode>& expression = item->get_Expression();
            if (!expression) return expression;
            if (late)
                if (const smart_ptr<ENode_Field_Desc> name = ENode_Field_Desc::CastFrom(expression))
                    return LateColumn(*select, *name, depth, computedLate);
            // A value computed from columns not yet bound (before the check, or over a view or a
            // subquery of FROM, whose columns only the run binds) has no kind yet.
            if (!ReadsUnboundName(*expression, 0)) return expression;
            computedLate = late;
            return nullptr;
        }
        // A star over a view or a subquery shows its columns, known only when it runs; alone in
        // the list over one such item, it shows that item's.
        if (late) {
            if (list->get_Elements().get_Count() != 1) return nullptr;
            const std::vector<Node_Table_NonJoin*> leaves = select->get_TableExpr()->JoinLeaves();
            if (leaves.size() != 1 || !leaves.front()->get_Query()) return nullptr;
            return ResultColumn(*leaves.front()->get_Query(), position, depth + 1, computedLate);
        }
        std::vector<SelectList_Elem::ShownField> fields;
        element->ListFields(fields);
        if (position > before + fields.size()) {
            before += static_cast<u32>(fields.size());
            continue;
        }
        const smart_ptr<I_FieldEx>& field = fields[position - before - 1].second;
        return field ? make_counted<ENode_Field>(smart_ptr<I_Field>(field.get()), kAliasNone) : nullptr;
    }
    return nullptr;
}

}  // namespace

u16 Subquery::get_CheckedWidth() {
    auto* select = dynamic_cast<Node_QuerySelect*>(mQuery.get());
    const smart_ptr<Node_SelectList> list = select != nullptr ? select->get_Select() : nullptr;
    if (!list) return 0;
    u32 width = 0;
    for (const smart_ptr<SelectList_Elem>& element : list->get_Elements()) {
        if (dynamic_cast<const SelectList_Elem_Expr*>(element.get()) != nullptr) {
            ++width;
            continue;
        }
        // The columns of a star over a view or a subquery are counted when it runs.
        if (IsLate(*select)) return 0;
        std::vector<SelectList_Elem::ShownField> fields;
        element->ListFields(fields);
        width += static_cast<u32>(fields.size());
    }
    return static_cast<u16>(width);
}

I_ENode* Subquery::get_FirstColumn() {
    if (!mFirstColumnKnown && mQuery) {
        mFirstColumnComputedLate = false;
        mFirstColumn = ResultColumn(*mQuery, 1, 0, mFirstColumnComputedLate);
    }
    mFirstColumnKnown = true;
    return mFirstColumn.get();
}

ENodeDataType Subquery::get_FirstColumnKind() {
    I_ENode* column = get_FirstColumn();
    return column != nullptr ? column->get_DataType() : kDataUnknown;
}

void Subquery::Dump(I_OStream& stream) {
    DumpIndentGuard deeper(stream);
    if (mQuery) mQuery->Dump(stream);
}

// ---- scalar subquery

ENode_QExpr::ENode_QExpr(smart_ptr<Node_QueryExpr> query) : ENode(kNodeOther), mSubquery(std::move(query)) {}

smart_ptr<I_Value> ENode_QExpr::Fetch() {
    const std::vector<Subquery::Row>& rows = mSubquery.Rows(2);
    if (!rows.empty() && rows.front().size() != 1) ThrowWidthMismatch(rows.front().size(), 1);
    if (rows.size() != 1)
        throw xCardinalitySQLError(err::kSubqueryNotScalar, rows.empty()
                                                                ? "gave no row, where its value needs one"
                                                                : "gave several rows, where its value needs one");
    smart_ptr<I_Value> value = rows.front().front();
    mIsNull = value->get_IsNull();
    mDataType = KindOf(*value);
    if (mDataType == kDataString && mLengthState != kLengthFixed) {
        mLengthState = kLengthUnbounded;
        mMaxLength = value->get_StringLength();
    }
    return value;
}

void ENode_QExpr::ComputeLengthState() {
    I_ENode* column = mSubquery.get_FirstColumn();
    mLengthState = kLengthUnbounded;
    if (column == nullptr || IsBlobColumn(*column) || column->get_DataType() != kDataString) return;
    if (column->get_LengthState() != kLengthFixed) return;
    mLengthState = kLengthFixed;
    mMaxLength = column->get_MaxLength(0);
}

ENodeDataType ENode_QExpr::get_DataType() {
    if (mDataType == kDataUnknown) {
        I_ENode* column = mSubquery.get_FirstColumn();
        mDataType = column != nullptr && IsBlobColumn(*column) ? kDataString : mSubquery.get_FirstColumnKind();
    }
    return mDataType;
}

i32 ENode_QExpr::get_Long(RecID recID) {
    mSubquery.put_OuterRecord(recID);
    const smart_ptr<I_Value> value = Fetch();
    return mIsNull ? 0 : static_cast<i32>(value->get_LLong());
}

i64 ENode_QExpr::get_LLong(RecID recID) {
    mSubquery.put_OuterRecord(recID);
    const smart_ptr<I_Value> value = Fetch();
    return mIsNull ? 0 : value->get_LLong();
}

double ENode_QExpr::get_Double(RecID recID) {
    mSubquery.put_OuterRecord(recID);
    const smart_ptr<I_Value> value = Fetch();
    return mIsNull ? 0.0 : value->get_Double();
}

std::optional<String> ENode_QExpr::get_String(RecID recID, i32 limit) {
    mSubquery.put_OuterRecord(recID);
    const smart_ptr<I_Value> value = Fetch();
    if (mIsNull) return std::nullopt;
    return value->get_String(limit);
}

UChar* ENode_QExpr::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    mSubquery.put_OuterRecord(recID);
    const smart_ptr<I_Value> value = Fetch();
    if (buffer == nullptr || capacity == 0) return buffer;
    if (mIsNull) {
        buffer[0] = 0;
        return buffer;
    }
    return value->get_String(buffer, static_cast<i32>(capacity));
}

void ENode_QExpr::Check(SqlEnvironment* env) {
    mSubquery.CheckCorrelated(env);
    if (const u16 width = mSubquery.get_CheckedWidth(); width > 1) ThrowWidthMismatch(width, 1);
    // The statement types its value before the subquery runs.
    if (!mSubquery.get_FirstColumn() && mSubquery.get_FirstColumnComputedLate())
        throw xFeatureError(0x0A000, String("A scalar subquery that computes its value from the columns of a view or "
                                            "of a subquery of FROM (compute the value in the view or the subquery, "
                                            "and select it by its name: (SELECT m FROM (SELECT MAX(c) AS m FROM u) "
                                            "AS q))"));
}

VALUE_TYPE ENode_QExpr::get_FieldType(u16& flag, u32& length) {
    if (I_ENode* column = mSubquery.get_FirstColumn()) {
        // A BLOB-kind column's data comes out of the subquery as a binary value, whose text, of
        // any length, is what a column of its values shows.
        if (IsBlobColumn(*column)) return kTypeText;
        return ColumnType(*column, flag, length);
    }
    return ENode::get_FieldType(flag, length);
}

smart_ptr<I_ENode> ENode_QExpr::Prepare(Environment* environment) {
    Check(dynamic_cast<SqlEnvironment*>(environment));
    mDataType = kDataUnknown;
    mLengthState = kLengthNotComputed;
    mMaxLength = 0;
    get_DataType();
    return nullptr;
}

void ENode_QExpr::Dump(I_OStream& stream) {
    DumpLine(stream, "ENode_QueryExpr");
    mSubquery.Dump(stream);
}

// ---- the rows as a set of keys

namespace {

// One element of a key: its length first, so that keys of several elements never run into
// each other.
void AppendPart(std::string& key, std::string_view part) {
    char length[24];
    const auto end = std::to_chars(length, length + sizeof length, part.size()).ptr;
    key.append(length, end);
    key += ':';
    key += part;
}

void AppendInteger(std::string& key, i64 value, bool isUnsigned) {
    char digits[24];
    const auto end = isUnsigned ? std::to_chars(digits, digits + sizeof digits, static_cast<u64>(value)).ptr
                                : std::to_chars(digits, digits + sizeof digits, value).ptr;
    AppendPart(key, std::string_view(digits, static_cast<size_t>(end - digits)));
}

// A double by its bits, 0 and -0 alike; false for a NaN, which equals nothing.
bool AppendReal(std::string& key, double value) {
    if (std::isnan(value)) return false;
    if (value == 0.0) value = 0.0;
    char bits[sizeof value];
    std::memcpy(bits, &value, sizeof value);
    AppendPart(key, std::string_view(bits, sizeof bits));
    return true;
}

}  // namespace

void SubqueryKeySet::Build(const std::vector<Subquery::Row>& rows, u64 serial, I_ENode& operands) {
    if (serial == mSerial) return;
    mSerial = serial;
    mUsable = false;
    mHasNullRow = false;
    mKeys.clear();
    const u32 width = operands.get_ChildCount();
    mKinds.assign(width, KeyKind::kInteger);
    mCollators.assign(width, nullptr);
    for (u32 i = 1; i <= width; ++i) {
        I_ENode& operand = *operands.get_Child(i);
        if (IsByteColumn(operand)) {
            mKinds[i - 1] = KeyKind::kBytes;
        } else if (operand.get_DataType() == kDataString) {
            mKinds[i - 1] = KeyKind::kText;
            if (IsStoredTextField(operand)) mCollators[i - 1] = operand.get_Collator();
        } else if (operand.get_DataType() == kDataDouble) {
            mKinds[i - 1] = KeyKind::kReal;
        } else if (operand.get_DataType() == kDataInteger) {
            if (IsUnsigned64Column(operand)) mKinds[i - 1] = KeyKind::kUnsigned;
        } else {
            return;
        }
    }
    // A column of reals compares with an integer x as doubles do.
    for (const Subquery::Row& row : rows)
        for (u32 i = 0; i < width && i < row.size(); ++i)
            if (mKinds[i] != KeyKind::kText && mKinds[i] != KeyKind::kBytes && !row[i]->get_IsNull() &&
                row[i]->get_Category() == kCategoryReal)
                mKinds[i] = KeyKind::kReal;
    for (const Subquery::Row& row : rows) {
        if (row.size() != width) return;
        if (HasNull(row)) {
            mHasNullRow = true;
            continue;
        }
        std::string key;
        bool matchable = true;
        for (u32 i = 0; i < width && matchable; ++i) {
            const I_Value& value = *row[i];
            const VALUE_CATEGORY category = value.get_Category();
            switch (mKinds[i]) {
                case KeyKind::kText: {
                    if (category != kCategoryString) return;
                    const String text = value.get_String();
                    mPart.clear();
                    AppendCollationKey(mPart, text.c_str(), text.length(), mCollators[i]);
                    AppendPart(key, mPart);
                    break;
                }
                case KeyKind::kBytes:
                    if (category == kCategoryBinary || category == kCategoryLargeObject) {
                        AppendPart(key, std::string_view(reinterpret_cast<const char*>(value.begin()),
                                                         value.get_ByteLength()));
                    } else if (category == kCategoryString) {
                        // A text stands for the bytes its hexadecimal digits give; other
                        // characters equal no bytes.
                        const String text = value.get_String();
                        try {
                            DataFromHexString(std::u16string_view(text.begin(), size_t(text.length())), mBytes);
                        } catch (const xException&) {
                            matchable = false;
                            break;
                        }
                        AppendPart(key, std::string_view(reinterpret_cast<const char*>(mBytes.data()), mBytes.size()));
                    } else {
                        return;
                    }
                    break;
                case KeyKind::kReal:
                    if (category != kCategorySigned && category != kCategoryUnsigned && category != kCategoryReal)
                        return;
                    matchable = AppendReal(key, value.get_Double());
                    break;
                default:
                    if (category != kCategorySigned && category != kCategoryUnsigned) return;
                    AppendInteger(key, value.get_LLong(), category == kCategoryUnsigned);
                    break;
            }
        }
        // A NaN, or a text that spells no bytes, equals nothing.
        if (matchable) mKeys.insert(std::move(key));
    }
    mUsable = true;
}

bool SubqueryKeySet::KeyOfOperands(I_ENode& operands, RecID recID, std::string& key) {
    key.clear();
    for (u32 i = 1; i <= mKinds.size(); ++i) {
        I_ENode& operand = *operands.get_Child(i);
        switch (mKinds[i - 1]) {
            case KeyKind::kText: {
                const std::optional<String> text = operand.get_String(recID, kNoLengthLimit);
                if (!text || operand.IsNull()) return false;
                mPart.clear();
                AppendCollationKey(mPart, text->c_str(), text->length(), mCollators[i - 1]);
                AppendPart(key, mPart);
                break;
            }
            case KeyKind::kReal: {
                const double value = operand.get_Double(recID);
                if (operand.IsNull() || !AppendReal(key, value)) return false;
                break;
            }
            case KeyKind::kBytes:
                if (!ReadComparedBytes(operand, recID, mBytes)) return false;
                AppendPart(key, std::string_view(reinterpret_cast<const char*>(mBytes.data()), mBytes.size()));
                break;
            default: {
                const i64 value = operand.get_LLong(recID);
                if (operand.IsNull()) return false;
                AppendInteger(key, value, mKinds[i - 1] == KeyKind::kUnsigned);
                break;
            }
        }
    }
    return true;
}

bool SubqueryKeySet::Contains(I_ENode& operands, RecID recID) {
    return KeyOfOperands(operands, recID, mKey) && mKeys.count(mKey) > 0;
}

// ---- the comparisons with each row

void SubqueryRowTests::Build(const std::vector<Subquery::Row>& rows, u64 serial, I_ENode& operands, i32 opCode) {
    if (serial == mSerial) return;
    mSerial = serial;
    mWidth = operands.get_ChildCount();
    const bool ordering = opCode != kPredEqual && opCode != kPredNotEqual;
    mEqual.clear();
    mOrder.clear();
    mEqual.reserve(rows.size() * mWidth);
    if (ordering) mOrder.reserve(rows.size() * mWidth);
    for (const Subquery::Row& row : rows)
        for (u32 i = 1; i <= mWidth; ++i) {
            const smart_ptr<I_ENode> element = operands.get_Child(i);
            const smart_ptr<I_ENode> value = RowValueConstant(row[i - 1], *element);
            mEqual.push_back(MakeComparison(element, value, kPredEqual));
            if (ordering) mOrder.push_back(MakeComparison(element, value, opCode));
        }
}

// ---- subquery predicates

ENode_Pred_Primary_Sql::ENode_Pred_Primary_Sql(const char* name, smart_ptr<Node_QueryExpr> query)
    : mSubquery(std::move(query)) {
    put_Name(name);
}

smart_ptr<I_ENode> ENode_Pred_Primary_Sql::Prepare(Environment* environment) {
    put_Name("PREDICATE");
    ENode_Pred_Primary::Prepare(environment);
    Check(dynamic_cast<SqlEnvironment*>(environment));
    return nullptr;
}

void ENode_Pred_Primary_Sql::CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) {
    mSubquery.CollectOuterFields(fields);
    ENode_Pred_Primary::CollectFields(std::move(fields));
}

void ENode_Pred_Primary_Sql::Dump(I_OStream& stream) {
    DumpHeader(stream);
    DumpIndentGuard deeper(stream);
    DumpLinesBefore(stream);
    for (u32 i = 1, n = get_ArgumentCount(); i <= n; ++i)
        if (const smart_ptr<I_Node> node = query_interface<I_Node>(get_Child(i))) node->Dump(stream);
    if (const smart_ptr<Node_QueryExpr>& query = mSubquery.get_Query()) query->Dump(stream);
    DumpLinesAfter(stream);
}

ENode_Pred_Exists::ENode_Pred_Exists(smart_ptr<Node_QueryExpr> query)
    : ENode_Pred_Primary_Sql("EXISTS", std::move(query)) {
    put_Limits(0, 0);
}

i32 ENode_Pred_Exists::get_Long(RecID recID) {
    mIsNull = false;
    mSubquery.put_OuterRecord(recID);
    return mSubquery.Rows(1).empty() ? 0 : 1;
}

ENode_Pred_Unique::ENode_Pred_Unique(smart_ptr<Node_QueryExpr> query)
    : ENode_Pred_Primary_Sql("Row_Pred_Uniq", std::move(query)) {
    put_Limits(0, 0);
}

i32 ENode_Pred_Unique::get_Long(RecID) {
    const std::vector<Subquery::Row>& rows = mSubquery.Rows();
    mIsNull = false;
    if (mSerial == mSubquery.get_RowsSerial()) return mUnique ? 1 : 0;
    mSerial = mSubquery.get_RowsSerial();
    // Rows holding a NULL equal no row.
    std::vector<const Subquery::Row*> sorted;
    sorted.reserve(rows.size());
    for (const Subquery::Row& row : rows)
        if (!HasNull(row)) sorted.push_back(&row);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return CompareRows(*a, *b) < 0; });
    mUnique = true;
    for (size_t i = 1; i < sorted.size() && mUnique; ++i) mUnique = CompareRows(*sorted[i - 1], *sorted[i]) != 0;
    return mUnique ? 1 : 0;
}

ENode_Pred_Row_Subq::ENode_Pred_Row_Subq(const char* name, const ArrayOfSmartPtrs<I_ENode>& row,
                                         smart_ptr<Node_QueryExpr> query)
    : ENode_Pred_Primary_Sql(name, std::move(query)) {
    for (const smart_ptr<I_ENode>& element : row) AddArgument(element);
    put_Limits(static_cast<u16>(get_ArgumentCount()), static_cast<u16>(get_ArgumentCount()));
}

void ENode_Pred_Row_Subq::Check(SqlEnvironment* env) {
    mSubquery.CheckCorrelated(env);
    if (const u16 width = mSubquery.get_CheckedWidth(); width != 0 && width != get_ArgumentCount())
        ThrowWidthMismatch(width, get_ArgumentCount());
}

void ENode_Pred_Row_Subq::PositionOnRow(std::span<const RecID> rows) {
    ENode_Pred_Primary_Sql::PositionOnRow(rows);
    mSubquery.put_OuterJoinRow(rows);
}

const std::vector<Subquery::Row>* ENode_Pred_Row_Subq::RowsFor(RecID recID) {
    mIsNull = false;
    mSubquery.put_OuterRecord(recID);
    const u32 width = get_ArgumentCount();
    const std::vector<Subquery::Row>& rows = mSubquery.Rows();
    const u32 columns = rows.empty() ? mSubquery.get_ColumnCount() : static_cast<u32>(rows.front().size());
    if (columns != width && (columns != 0 || !rows.empty())) ThrowWidthMismatch(columns, width);
    for (u32 i = 1; i <= width; ++i)
        if (IsNullAt(Argument(i), recID)) return nullptr;
    return &rows;
}

namespace {

// The select list of a subquery that is one SELECT, else null.
smart_ptr<Node_SelectList> SelectListOf(Subquery& subquery) {
    auto* select = dynamic_cast<Node_QuerySelect*>(subquery.get_Query().get());
    return select != nullptr ? select->get_Select() : nullptr;
}

// The expression of item `position` (from 1) of a select list, or null for another item.
I_ENode* SelectedExpression(Node_SelectList& list, u32 position) {
    const auto* element = dynamic_cast<const SelectList_Elem_Expr*>(list.get_Elements().get_Item(position).get());
    return element != nullptr ? element->get_Expression().get() : nullptr;
}

ArrayOfSmartPtrs<I_ENode> RowOf(smart_ptr<I_ENode> operand) {
    ArrayOfSmartPtrs<I_ENode> row(1);
    row.AddItem(std::move(operand));
    return row;
}

}  // namespace

ENode_Pred_In_Subq::ENode_Pred_In_Subq(smart_ptr<I_ENode> operand, smart_ptr<Node_QueryExpr> query, bool isNot)
    : ENode_Pred_In_Subq("Pred_In_Subq", RowOf(std::move(operand)), std::move(query), isNot) {}

ENode_Pred_In_Subq::ENode_Pred_In_Subq(const char* name, const ArrayOfSmartPtrs<I_ENode>& row,
                                       smart_ptr<Node_QueryExpr> query, bool isNot)
    : ENode_Pred_Row_Subq(name, row, std::move(query)), mIsNot(isNot) {}

ENode_Pred_Row_In_Subq::ENode_Pred_Row_In_Subq(const ArrayOfSmartPtrs<I_ENode>& row, smart_ptr<Node_QueryExpr> query,
                                               bool isNot)
    : ENode_Pred_In_Subq(isNot ? "Row_Not_In_Subq" : "Row_In_Subq", row, std::move(query), isNot) {}

void ENode_Pred_In_Subq::Check(SqlEnvironment* env) {
    ENode_Pred_Row_Subq::Check(env);
    const smart_ptr<Node_SelectList> list = SelectListOf(mSubquery);
    if (!list || list->get_Elements().get_Count() != get_ArgumentCount()) return;
    for (u32 i = 1; i <= get_ArgumentCount(); ++i)
        if (I_ENode* column = SelectedExpression(*list, i)) RefuseDateAgainstNumber(Argument(i), *column);
}

void ENode_Pred_In_Subq::DumpLinesBefore(I_OStream& stream) {
    DumpNameValueLine(stream, mIsNot ? 1 : 0, String("mIsNot"));
}

i32 ENode_Pred_In_Subq::get_Long(RecID recID) {
    const std::vector<Subquery::Row>* read = RowsFor(recID);
    if (read == nullptr) return 0;
    const std::vector<Subquery::Row>& rows = *read;
    const u32 width = get_ArgumentCount();
    SubqueryKeySet& set = mSubquery.get_KeySet();
    set.Build(rows, mSubquery.get_RowsSerial(), *this);
    bool found = false;
    if (set.get_Usable()) {
        found = set.Contains(*this, recID);
    } else {
        mTests.Build(rows, mSubquery.get_RowsSerial(), *this, kPredEqual);
        for (size_t r = 0; r < rows.size() && !found; ++r) {
            if (HasNull(rows[r])) continue;
            bool equal = true;
            for (u32 i = 1; i <= width && equal; ++i) equal = mTests.Equal(r, i).get_Long(recID) != 0;
            found = equal;
        }
    }
    mIsNull = false;
    return found != mIsNot ? 1 : 0;
}

ENode_Pred_Row_QuantCmp::ENode_Pred_Row_QuantCmp(const ArrayOfSmartPtrs<I_ENode>& row, smart_ptr<Node_QueryExpr> query,
                                                 i32 opCode, i32 quantifier)
    : ENode_Pred_Row_Subq("Row_Quant_Cmp", row, std::move(query)),
      mOpCode(opCode),
      mQuantifier(quantifier),
      mAll(quantifier == 0) {}

void ENode_Pred_Row_QuantCmp::DumpLinesAfter(I_OStream& stream) {
    DumpNameValueLine(stream, mOpCode, String("mComp"));
    DumpNameValueLine(stream, mQuantifier, String("mQuantifier"));
}

void ENode_Pred_Row_QuantCmp::Check(SqlEnvironment* env) {
    ENode_Pred_Row_Subq::Check(env);
    const smart_ptr<Node_SelectList> list = SelectListOf(mSubquery);
    if (!list) throw xCardinalitySQLError(err::kSubqueryNotScalar, kNotSimpleSelect);
    const u32 width = get_ArgumentCount();
    if (list->get_Elements().get_Count() != width) ThrowWidthMismatch(list->get_Elements().get_Count(), width);
    for (u32 i = 1; i <= width; ++i) {
        I_ENode* expression = SelectedExpression(*list, i);
        if (expression == nullptr) throw xCardinalitySQLError(err::kSubqueryNotScalar, kNotSimpleSelect);
        // A value computed from the columns of a view or a subquery of FROM has its kind only
        // once they are bound: its values are compared as they come.
        if (ReadsUnboundName(*expression, 0)) continue;
        const ENodeDataType column = expression->get_DataType();
        const ENodeDataType tested = Argument(i).get_DataType();
        if (column != kDataUnknown && tested != kDataUnknown && column != tested)
            throw xCardinalitySQLError(err::kSubqueryNotScalar,
                                       ("and the value compared with it are of different types: column " +
                                        std::to_string(i) + " of the subquery is " + KindWord(column) + ", the value " +
                                        KindWord(tested) + "; CAST one side to the other's type")
                                           .c_str());
    }
}

// -1 for UNKNOWN. For = and <> a pair known to differ decides whatever NULLs stand beside it; an
// order is decided by its first pair that is not equal, so a NULL before that pair leaves it
// unknown.
i32 ENode_Pred_Row_QuantCmp::CompareWith(const Subquery::Row& row, size_t r, RecID recID) {
    const bool equality = mOpCode == kPredEqual || mOpCode == kPredNotEqual;
    bool unknown = false;
    for (u32 i = 1, n = get_ArgumentCount(); i <= n; ++i) {
        bool isNull = row[i - 1]->get_IsNull();
        bool isEqual = false;
        if (!isNull) {
            ENode_Pred& equal = mTests.Equal(r, i);
            isEqual = equal.get_Long(recID) != 0;
            isNull = equal.IsNull();
        }
        if (isNull) {
            if (!equality) return -1;
            unknown = true;
            continue;
        }
        if (isEqual) continue;
        if (mOpCode == kPredEqual) return 0;
        if (mOpCode == kPredNotEqual) return 1;
        return mTests.Order(r, i).get_Long(recID) != 0 ? 1 : 0;
    }
    if (unknown) return -1;
    return mOpCode == kPredEqual || mOpCode == kPredLessEqual || mOpCode == kPredGreaterEqual ? 1 : 0;
}

void ENode_Pred_Row_QuantCmp::BuildBound(const std::vector<Subquery::Row>& rows) {
    if (mBoundSerial == mSubquery.get_RowsSerial()) return;
    mBoundSerial = mSubquery.get_RowsSerial();
    mBoundTest = nullptr;
    mBoundUsable = false;
    mBoundHasNull = false;
    if (mOpCode == kPredEqual || mOpCode == kPredNotEqual) return;
    // x < ALL is x below the least value, x < ANY x below the greatest, and so on; the rule
    // holds for numbers, whose values of one column order alike whatever x is.
    const bool wantGreatest = (mOpCode == kPredLess || mOpCode == kPredLessEqual) != mAll;
    const I_Value* bound = nullptr;
    for (const Subquery::Row& row : rows) {
        const I_Value& value = *row.front();
        if (value.get_IsNull()) {
            mBoundHasNull = true;
            continue;
        }
        const VALUE_CATEGORY category = value.get_Category();
        if (category != kCategorySigned && category != kCategoryUnsigned && category != kCategoryReal) return;
        if (bound == nullptr || (wantGreatest ? value.Compare(*bound) > 0 : value.Compare(*bound) < 0)) bound = &value;
    }
    mBoundUsable = true;
    if (bound != nullptr) mBoundTest = MakeComparison(get_Child(1), MakeConstFromValue2(bound->Clone(true)), mOpCode);
}

i32 ENode_Pred_Row_QuantCmp::get_Long(RecID recID) {
    const std::vector<Subquery::Row>* read = RowsFor(recID);
    if (read == nullptr) return 0;
    const std::vector<Subquery::Row>& rows = *read;
    if (mOpCode > kPredEqual) return mAll && rows.empty() ? 1 : 0;
    const u32 width = get_ArgumentCount();
    // = ANY is IN, <> ALL is NOT IN but for the NULL that fails every ALL. A listed row of
    // several values that holds a NULL may still differ from the tested one in another pair:
    // such rows are compared pair by pair.
    if ((mOpCode == kPredEqual && !mAll) || (mOpCode == kPredNotEqual && mAll)) {
        SubqueryKeySet& set = mSubquery.get_KeySet();
        set.Build(rows, mSubquery.get_RowsSerial(), *this);
        if (set.get_Usable() && (width == 1 || !set.get_HasNullRow())) {
            const bool found = set.Contains(*this, recID);
            mIsNull = false;
            if (mAll) return !set.get_HasNullRow() && !found ? 1 : 0;
            return found ? 1 : 0;
        }
    }
    if (width == 1) {
        BuildBound(rows);
        if (mBoundUsable) {
            if (mAll && mBoundHasNull) return 0;
            if (!mBoundTest) return mAll ? 1 : 0;  // no row holds a value
            const bool holds = mBoundTest->get_Long(recID) != 0;
            mIsNull = false;
            return holds ? 1 : 0;
        }
    }
    // A row that decides ends the walk; without one, a row that was UNKNOWN makes the answer so.
    // A single value is never UNKNOWN: a NULL among the subquery's values matches nothing under
    // ANY and fails ALL.
    mTests.Build(rows, mSubquery.get_RowsSerial(), *this, mOpCode);
    bool unknown = false;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (width == 1 && rows[r].front()->get_IsNull()) {
            if (!mAll) continue;
            mIsNull = false;
            return 0;
        }
        const i32 holds = CompareWith(rows[r], r, recID);
        if (holds < 0) {
            unknown = true;
            continue;
        }
        if ((holds != 0) != mAll) {
            mIsNull = false;
            return holds;
        }
    }
    mIsNull = unknown;
    return mAll && !unknown ? 1 : 0;
}

ENode_Pred_Match::ENode_Pred_Match(smart_ptr<I_ENode> operand, smart_ptr<Node_QueryExpr> query, bool unique, i32 kind)
    : ENode_Pred_Match("MATCH", RowOf(std::move(operand)), std::move(query), unique, kind) {}

ENode_Pred_Match::ENode_Pred_Match(const char* name, const ArrayOfSmartPtrs<I_ENode>& row,
                                   smart_ptr<Node_QueryExpr> query, bool unique, i32 kind)
    : ENode_Pred_Primary_Sql(name, std::move(query)), mUnique(unique), mKind(kind) {
    for (const smart_ptr<I_ENode>& element : row) AddArgument(element);
    put_Limits(static_cast<u16>(get_ArgumentCount()), static_cast<u16>(get_ArgumentCount()));
}

ENode_Pred_Row_Match::ENode_Pred_Row_Match(const ArrayOfSmartPtrs<I_ENode>& row, smart_ptr<Node_QueryExpr> query,
                                           bool unique, i32 kind)
    : ENode_Pred_Match("Row_Match", row, std::move(query), unique, kind) {}

void ENode_Pred_Match::DumpLinesAfter(I_OStream& stream) {
    if (mUnique) DumpNameValueLine(stream, 1, String("mUnique"));
    if (mKind != 0) DumpNameValueLine(stream, mKind, String("mMatch"));
}

i32 ENode_Pred_Match::get_Long(RecID recID) {
    mIsNull = false;
    const u32 width = get_ArgumentCount();
    mNullElements.assign(width, 0);
    u32 nulls = 0;
    for (u32 i = 1; i <= width; ++i)
        if ((mNullElements[i - 1] = IsNullAt(Argument(i), recID) ? 1 : 0) != 0) ++nulls;
    const std::vector<Subquery::Row>& rows = mSubquery.Rows();
    if (!rows.empty() && rows.front().size() != width) ThrowWidthMismatch(rows.front().size(), width);
    mIsNull = false;
    if (nulls == width) return 1;
    if (nulls > 0 && mKind == 0) return 1;
    if (nulls > 0 && mKind == 2) return 0;
    mTests.Build(rows, mSubquery.get_RowsSerial(), *this, kPredEqual);
    u32 matches = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        bool equal = true;
        for (u32 i = 1; i <= width && equal; ++i) {
            if (mNullElements[i - 1] != 0) continue;  // PARTIAL compares the present elements only
            equal = !rows[r][i - 1]->get_IsNull() && mTests.Equal(r, i).get_Long(recID) != 0;
        }
        if (equal && (++matches > 1 || !mUnique)) break;
    }
    mIsNull = false;
    return mUnique ? (matches == 1 ? 1 : 0) : (matches > 0 ? 1 : 0);
}

// ---- factories

smart_ptr<I_ENode> CreateMatchPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                        bool unique, i32 kind) {
    if (!row || row->get_Count() == 0) throw xSyntaxOrAccessSQLError(0x42000);
    if (row->get_Count() == 1) return make_counted<ENode_Pred_Match>(row->get_Item(1), std::move(query), unique, kind);
    return make_counted<ENode_Pred_Row_Match>(*row, std::move(query), unique, kind);
}

smart_ptr<I_ENode> CreateInSubqueryPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                             bool isNot) {
    if (!row || row->get_Count() == 0) throw xSyntaxOrAccessSQLError(0x42000);
    if (row->get_Count() == 1) return make_counted<ENode_Pred_In_Subq>(row->get_Item(1), std::move(query), isNot);
    return make_counted<ENode_Pred_Row_In_Subq>(*row, std::move(query), isNot);
}

smart_ptr<I_ENode> CreateRowQuantCmpPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                              i32 opCode, i32 quantifier) {
    if (!row || row->get_Count() == 0) throw xSyntaxOrAccessSQLError(0x42000);
    if (opCode < kPredLess || opCode > kPredStarEqualStar)
        throw xFeatureError(err::kFeatureNotSupported, String("Such a quantified comparison"));
    return make_counted<ENode_Pred_Row_QuantCmp>(*row, std::move(query), opCode, quantifier);
}

}  // namespace kor::ksql
