#include "sql/query/pivot.h"

#include "expressions/constants.h"
#include "expressions/factories/expression_factories.h"
#include "expressions/fields/field_desc.h"
#include "expressions/functions/conditional/conditional_functions.h"
#include "kshared/base/exception.h"
#include "kshared/io/stream.h"
#include "sql/aggregates/aggregate_base.h"
#include "sql/aggregates/aggregate_factories.h"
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
        // The rewrite turns named columns into the pivot's values and keys: a star would show
        // the source's rows as they are.
        for (const smart_ptr<SelectList_Elem>& element : mSelectList->get_Elements())
            if (dynamic_cast<const SelectList_Elem_Star*>(element.get()) != nullptr ||
                dynamic_cast<const SelectList_Elem_TableStar*>(element.get()) != nullptr)
                throw xFeatureError(0x0A000, String("Pivot with * in the select list; name its columns"), String());
        ExpandPivot(env, *pivot);
        mTableExpr->put_FromItem(i, pivot->get_Source());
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
