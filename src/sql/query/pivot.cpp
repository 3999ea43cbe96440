#include "sql/query/pivot.h"

#include <functional>
#include <vector>

#include "expressions/constants.h"
#include "expressions/factories/expression_factories.h"
#include "expressions/fields/field_desc.h"
#include "expressions/functions/conditional/conditional_functions.h"
#include "kshared/base/exception.h"
#include "kshared/io/stream.h"
#include "sql/aggregates/aggregate_base.h"
#include "sql/aggregates/aggregate_factories.h"
#include "sql/aggregates/aggregate_places.h"
#include "sql/query/query_expr.h"
#include "sql/query/query_factories.h"
#include "sql/query/select_list.h"
#include "sql/query/table_expr.h"

namespace kor::ksql {

namespace {

// The written column reference of a select element, or null for any other element.
ENode_Field_Desc* PlainColumnOf(const smart_ptr<SelectList_Elem>& element) {
    const auto* expression = dynamic_cast<const SelectList_Elem_Expr*>(element.get());
    return expression != nullptr ? dynamic_cast<ENode_Field_Desc*>(expression->get_Expression().get()) : nullptr;
}

// Whether `node` or any node below it meets `test`. Walked without recursion: a chain of
// thousands of operators is one long branch.
bool AnyNode(const smart_ptr<I_ENode>& node, const std::function<bool(I_ENode&)>& test) {
    std::vector<smart_ptr<I_ENode>> pending;
    if (node) pending.push_back(node);
    while (!pending.empty()) {
        const smart_ptr<I_ENode> next = std::move(pending.back());
        pending.pop_back();
        if (test(*next)) return true;
        for (u32 i = 1, n = next->get_ChildCount(); i <= n; ++i)
            if (smart_ptr<I_ENode> child = next->get_Child(i)) pending.push_back(std::move(child));
    }
    return false;
}

bool ReadsColumn(const smart_ptr<I_ENode>& node, const std::function<bool(const ENode_Field_Desc&)>& names) {
    return AnyNode(node, [&](I_ENode& each) {
        const auto* column = dynamic_cast<const ENode_Field_Desc*>(&each);
        return column != nullptr && names(*column);
    });
}

bool IsPivotValue(const Node_Table_Pivot& pivot, const std::string& name) {
    if (!pivot.get_Values()) return false;
    const String text = StringFromUTF8(name);
    const Array<String>& values = pivot.get_Values()->get_Names();
    for (u32 v = 1; v <= values.get_Count(); ++v)
        if (text.caseCompare(values.get_Item(v)) == 0) return true;
    return false;
}

// The rewrite turns the select list's plain columns into the pivot's values and keys over the
// source's rows, so what the rewritten query could not show as the pivot's result is refused
// here: a star, an aggregate of its own, a value read by an expression or by WHERE, and a
// column named by the source's name where the alias names the pivot.
void RefuseWhatTheRewriteCannotShow(const Node_Table_Pivot& pivot, const std::string& sourceName,
                                    const Node_SelectList& list, const Node_TableExpr& tableExpr) {
    static constexpr char16_t kInADerivedTable[] =
        u"; select from the pivot in a derived table: SELECT ... FROM (SELECT ... PIVOT (...) AS p) AS d";
    const auto value = [&](const ENode_Field_Desc& column) { return IsPivotValue(pivot, column.get_FieldNameText()); };
    for (const smart_ptr<SelectList_Elem>& element : list.get_Elements()) {
        if (dynamic_cast<const SelectList_Elem_Star*>(element.get()) != nullptr ||
            dynamic_cast<const SelectList_Elem_TableStar*>(element.get()) != nullptr)
            throw xFeatureError(0x0A000, String("Pivot with * in the select list; name its columns"), String());
        const auto* expression = dynamic_cast<const SelectList_Elem_Expr*>(element.get());
        if (expression == nullptr || PlainColumnOf(element) != nullptr) continue;
        if (ContainsAggregate(expression->get_Expression()))
            throw xFeatureError(0x0A000, String("An aggregate over a pivot's rows") + String(kInADerivedTable),
                                String());
        if (ReadsColumn(expression->get_Expression(), value))
            throw xFeatureError(0x0A000, String("An expression over a pivot's values") + String(kInADerivedTable),
                                String());
    }
    if (ReadsColumn(tableExpr.get_Where(), value))
        throw xFeatureError(0x0A000, String("WHERE over a pivot's values") + String(kInADerivedTable), String());
    if (ContainsAggregate(tableExpr.get_Having()))
        throw xFeatureError(0x0A000, String("An aggregate over a pivot's rows") + String(kInADerivedTable), String());
    const String source = StringFromUTF8(sourceName);
    if (source.caseCompare(StringFromUTF8(pivot.get_Alias())) == 0) return;
    const auto bySource = [&](const ENode_Field_Desc& column) {
        return StringFromUTF8(column.get_QualifierText()).caseCompare(source) == 0;
    };
    bool qualified = ReadsColumn(tableExpr.get_Where(), bySource) || ReadsColumn(tableExpr.get_Having(), bySource);
    for (const smart_ptr<SelectList_Elem>& element : list.get_Elements())
        if (const auto* expression = dynamic_cast<const SelectList_Elem_Expr*>(element.get()))
            qualified = qualified || ReadsColumn(expression->get_Expression(), bySource);
    if (qualified)
        throw xFeatureError(0x0A000,
                            String("A pivot's columns qualified by ") + source +
                                String("; the pivot's alias names them: ") + StringFromUTF8(pivot.get_Alias()),
                            String());
}

}  // namespace

Node_Table_Pivot::Node_Table_Pivot(smart_ptr<Node_TableRef> source, smart_ptr<I_ENode> aggregate,
                                   std::string pivotColumn, smart_ptr<Name_List> values, std::string alias)
    : mSource(std::move(source)),
      mAggregate(std::move(aggregate)),
      mPivotColumn(std::move(pivotColumn)),
      mValues(std::move(values)),
      mAlias(std::move(alias)) {}

Node_Table_Pivot::~Node_Table_Pivot() = default;

void Node_Table_Pivot::Dump(I_OStream& stream) {
    DumpLine(stream, "Table_Pivot");
    DumpIndentGuard indent(stream);
    if (mSource) mSource->Dump(stream);
    if (const smart_ptr<I_Node> aggregate = query_interface<I_Node>(mAggregate)) aggregate->Dump(stream);
    DumpLine(stream, mPivotColumn.c_str());
    if (mValues) mValues->Dump(stream);
    DumpLine(stream, mAlias.c_str());
}

void Node_Table_Pivot::Check(SqlEnvironment*) {
    throw xFeatureError(0x0A000, String("Such nesting for the pivot statement"), String());
}

smart_ptr<Node_TableRef> CreateTablePivot(smart_ptr<Node_TableRef> source, smart_ptr<I_ENode> aggregate,
                                          const std::string& pivotColumn, smart_ptr<Name_List> values,
                                          const std::string& alias) {
    return smart_ptr<Node_TableRef>(
        new Node_Table_Pivot(std::move(source), std::move(aggregate), pivotColumn, std::move(values), alias));
}

void Node_TableExpr::put_FromItem(u32 position, smart_ptr<Node_TableRef> item) {
    mFrom.put_Item(position, std::move(item));
}

void Node_QuerySelect::ExpandPivots(SqlEnvironment& env) {
    if (!mTableExpr || !mSelectList) return;
    const ArrayOfSmartPtrs<Node_TableRef>& from = mTableExpr->get_From();
    for (u32 i = 1; i <= from.get_Count(); ++i) {
        // The walker leaves a pivot of the FROM list as the item itself.
        const smart_ptr<Node_Table_Pivot> pivot(dynamic_cast<Node_Table_Pivot*>(from.get_Item(i).get()));
        if (!pivot) continue;
        // The pivot's alias names its result: the source stands in its place under that name.
        const auto* source = dynamic_cast<const Node_Table_NonJoin*>(pivot->get_Source().get());
        smart_ptr<Node_TableRef> named = pivot->get_Source();
        std::string sourceName = pivot->get_Alias();
        if (source != nullptr) {
            sourceName = !source->get_Alias().empty() ? source->get_Alias() : source->get_TableName();
            named = source->get_IsDerived() ? CreateTableNonJoin(source->get_Query(), pivot->get_Alias())
                                            : CreateTableNonJoinByName(source->get_TableName(), pivot->get_Alias());
        }
        RefuseWhatTheRewriteCannotShow(*pivot, sourceName, *mSelectList, *mTableExpr);
        ExpandPivot(env, *pivot);
        mTableExpr->put_FromItem(i, named);
        // What is still a plain column groups the rows; each key is a reference of its own.
        for (const smart_ptr<SelectList_Elem>& element : mSelectList->get_Elements())
            if (const ENode_Field_Desc* column = PlainColumnOf(element))
                mTableExpr->AddGroupBy(
                    column->get_QualifierText().empty()
                        ? MakeFieldRef(column->get_FieldNameText())
                        : MakeFieldRefByName(column->get_QualifierText(), column->get_FieldNameText()));
    }
}

void Node_QuerySelect::ExpandPivot(SqlEnvironment&, Node_Table_Pivot& pivot) {
    auto* aggregate = dynamic_cast<ENode_Func_Agr*>(pivot.get_Aggregate().get());
    if (aggregate == nullptr || !pivot.get_Values()) return;
    // COUNT(*) counts the rows of its value: it becomes COUNT(IF(column = 'v', 1, NULL)).
    const smart_ptr<I_ENode> argument =
        aggregate->get_ArgumentCount() > 0 ? aggregate->get_Argument(0) : smart_ptr<I_ENode>(new ENode_Int(1));
    const smart_ptr<I_ENode> column = MakeFieldRef(pivot.get_PivotColumn());
    const Array<String>& values = pivot.get_Values()->get_Names();
    for (u32 v = 1; v <= values.get_Count(); ++v) {
        const String& value = values.get_Item(v);
        const ArrayOfSmartPtrs<SelectList_Elem>& elements = mSelectList->get_Elements();
        // Every element that names the value shows it, under its alias or as it is written:
        // a name matches in any letter case, as column names do, and compares the value as the
        // list spells it.
        for (u32 e = 1; e <= elements.get_Count(); ++e) {
            const auto* element = dynamic_cast<const SelectList_Elem_Expr*>(elements.get_Item(e).get());
            const ENode_Field_Desc* written = PlainColumnOf(elements.get_Item(e));
            if (written == nullptr || StringFromUTF8(written->get_FieldNameText()).caseCompare(value) != 0) continue;
            const std::string name = element->get_Alias().empty() ? written->get_FieldNameText() : element->get_Alias();
            const smart_ptr<I_ENode> condition =
                MakeCompare(column, kCompareEqual, smart_ptr<I_ENode>(new ENode_Str(value)));
            const smart_ptr<I_ENode> chosen(
                new ENode_Func_If(condition, argument, smart_ptr<I_ENode>(new ENode_Null())));
            smart_ptr<I_ENode> second;
            if (aggregate->get_ArgumentCount() > 1) {
                second = smart_ptr<I_ENode>(
                    new ENode_Func_If(condition, aggregate->get_Argument(1), smart_ptr<I_ENode>(new ENode_Null())));
            }
            mSelectList->put_Element(e, CreateSelectListElemExpr(RebuildAggregate(*aggregate, chosen, second), name));
        }
    }
}

}  // namespace kor::ksql
