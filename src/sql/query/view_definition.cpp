#include "sql/query/view_definition.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "expressions/name_lists.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/goods.h"
#include "kshared/base/exception.h"
#include "sql/core/sql_environment.h"
#include "sql/database/sql_database.h"
#include "sql/database/sql_pools.h"
#include "sql/query/query_expr.h"
#include "sql/query/select_list.h"
#include "sql/query/table_expr.h"
#include "sql/query/table_ref.h"

namespace kor::ksql {

namespace {

// Whether `text` holds nothing but blanks and semicolons.
bool IsBlank(std::string_view text) {
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != ';') return false;
    return true;
}

// Whether a query checked in `env` reads `target`, itself or through the views it reads. A
// view's compiled query keeps the environment it was checked in, with what that one read.
bool Reads(const SqlEnvironment& env, const I_Goods* target, std::vector<const SqlEnvironment*>& seen) {
    if (std::find(seen.begin(), seen.end(), &env) != seen.end()) return false;
    seen.push_back(&env);
    for (I_Goods* object : env.get_Touched()) {
        if (object == target) return true;
        const smart_ptr<I_View> view = query_interface<I_View>(object);
        const smart_ptr<I_Node> compiled = view ? view->get_SqlObject() : nullptr;
        const auto* query = dynamic_cast<const Node_QueryExpr*>(compiled.get());
        if (query != nullptr && query->get_OwnEnvironment() != nullptr &&
            Reads(*query->get_OwnEnvironment(), target, seen))
            return true;
    }
    return false;
}

}  // namespace

Node_ViewDef::Node_ViewDef(std::string name, smart_ptr<Name_List> columns, smart_ptr<Node_QueryExpr> query,
                           bool orReplace, u32 textStart, u32 textEnd)
    : mName(std::move(name)),
      mColumns(std::move(columns)),
      mQuery(std::move(query)),
      mOrReplace(orReplace),
      mTextStart(textStart),
      mTextEnd(textEnd) {}

Node_ViewDef::~Node_ViewDef() = default;

void Node_ViewDef::Dump(I_OStream& stream) {
    DumpLine(stream, "View");
    DumpIndentGuard indent(stream);
    if (mOrReplace) DumpNameNumberLine(stream, 1, "on replace");
    DumpLine(stream, mName.c_str());
    if (mColumns) mColumns->Dump(stream);
    DumpIndentGuard deeper(stream);
    if (mQuery) mQuery->Dump(stream);
}

void Node_ViewDef::Check(SqlEnvironment* env) {
    ClearPlanPool(*env);
    env->changeFlags |= kQueryChangedSchema;
    CheckQuery(*env);
}

void Node_ViewDef::CheckQuery(SqlEnvironment& env) {
    if (!mQuery) return;
    auto own = std::make_unique<SqlEnvironment>(env.get_SqlDatabase(), String(), nullptr);
    own->viewColumnNames = smart_ptr<ViewColumnNames>(new ViewColumnNames(mName, mColumns));
    SqlEnvironment& checkIn = *own;
    mQuery->put_OwnEnvironment(std::move(own));
    mQuery->Check(&checkIn);
    CheckColumnNames();
}

// A SELECT over stored tables knows its columns once checked. Over a view or a subquery, or
// with a PIVOT, they are known only when it runs, and the names are matched then.
void Node_ViewDef::CheckColumnNames() const {
    auto* select = dynamic_cast<Node_QuerySelect*>(mQuery.get());
    // Two columns of one name would make every read of the view fail: declared so, or, without
    // a list, given as aliases of the select list.
    std::vector<String> declared;
    if (mColumns) {
        declared.assign(mColumns->get_Names().begin(), mColumns->get_Names().end());
    } else if (select != nullptr && select->get_Select()) {
        for (const smart_ptr<SelectList_Elem>& element : select->get_Select()->get_Elements()) {
            const auto* expression = dynamic_cast<const SelectList_Elem_Expr*>(element.get());
            if (expression != nullptr && !expression->get_Alias().empty())
                declared.push_back(StringFromUTF8(expression->get_Alias()));
        }
    }
    std::sort(declared.begin(), declared.end(), [](const String& a, const String& b) { return a.caseCompare(b) < 0; });
    const auto twice = std::adjacent_find(declared.begin(), declared.end(),
                                          [](const String& a, const String& b) { return a.caseCompare(b) == 0; });
    if (twice != declared.end()) throw xFieldError(kor::err::kFieldNameNotUnique, *twice);
    if (!mColumns) return;
    if (select == nullptr || select->get_Pivot() || !select->get_Select()) return;
    if (select->get_TableExpr() && select->get_TableExpr()->get_ResolveLate()) return;
    const u32 columns = select->get_Select()->get_ColumnCount();
    const u32 names = mColumns->get_Names().get_Count();
    if (names < columns) throw xViewError(kor::err::kViewColumnNamesTooFew, StringFromUTF8(mName));
    if (names > columns) throw xViewError(kor::err::kViewColumnNamesUnused, StringFromUTF8(mName));
}

namespace {

// The UTF-8 form of the text a call runs, made once for all the views that one script defines:
// made for each, it would cost the whole script's length for every view.
const std::string& Utf8OfCall(const SqlEnvironment& env) {
    struct Kept {
        std::weak_ptr<const String> of;
        std::string utf8;
    };
    thread_local Kept kept;
    const std::shared_ptr<const String>& text = env.get_SharedSqlText();
    if (!text) {
        kept = Kept();
        return kept.utf8;
    }
    if (kept.of.lock() != text) {
        kept.utf8 = text->toUTF8();
        kept.of = text;
    }
    return kept.utf8;
}

}  // namespace

String Node_ViewDef::OwnText(const SqlEnvironment& env) const {
    const String& whole = env.get_SqlText();
    const std::string& text = Utf8OfCall(env);
    if (mTextEnd > text.size() || mTextStart >= mTextEnd) return whole;
    const std::string_view all(text);
    // A text of this one statement is kept as it was written.
    if (IsBlank(all.substr(0, mTextStart)) && IsBlank(all.substr(mTextEnd))) return whole;
    return StringFromUTF8(std::string(all.substr(mTextStart, mTextEnd - mTextStart)));
}

void Node_ViewDef::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    const String name = StringFromUTF8(mName);
    const String text = OwnText(*env);
    if (mOrReplace)
        if (const smart_ptr<I_View> old = env->database->get_View(name)) {
            // A new view that reads the one it replaces, also through other views, would read
            // itself once stored.
            const SqlEnvironment* own = mQuery ? mQuery->get_OwnEnvironment() : nullptr;
            const I_Goods* goods = query_interface<I_Goods>(old.get()).get();
            std::vector<const SqlEnvironment*> seen;
            if (own != nullptr && Reads(*own, goods, seen))
                throw xFeatureError(0x0A000, String("View that reads itself"));
            env->database->DropView(old);
        }
    const smart_ptr<I_View> view = env->database->CreateView(name, text, mColumns, mQuery);
    if (mQuery && mQuery->get_OwnEnvironment() != nullptr)
        if (const smart_ptr<I_Consumer> consumer = query_interface<I_Consumer>(view.get()))
            ForEachTable(*mQuery->get_OwnEnvironment(), consumer);
}

smart_ptr<I_SqlNode> CreateViewDef(const std::string& name, smart_ptr<Name_List> columns,
                                   smart_ptr<Node_QueryExpr> query, bool orReplace, u32 textStart, u32 textEnd) {
    return smart_ptr<I_SqlNode>(
        new Node_ViewDef(name, std::move(columns), std::move(query), orReplace, textStart, textEnd));
}

// A view is compiled from its own CREATE VIEW text on its first use; the compiled query keeps
// its own environment, which lists the tables it reads: the view hears of their changes.
void CompileView(SqlEnvironment& env, I_View& view) {
    // A view whose text reads itself (OR REPLACE over its old self, stored) would compile
    // itself for ever.
    static thread_local std::vector<const I_View*> compiling;
    if (std::find(compiling.begin(), compiling.end(), &view) != compiling.end())
        throw xFeatureError(0x0A000, String("View that reads itself"));
    compiling.push_back(&view);
    struct Done {
        ~Done() { compiling.pop_back(); }
    } done;
    const smart_ptr<I_SqlNode> statement = ParseFirstStatement(view.get_ViewText());
    auto* definition = dynamic_cast<Node_ViewDef*>(statement.get());
    if (definition == nullptr || !definition->get_Query()) throw xViewError(0x88503, view.get_Name());
    const smart_ptr<Node_QueryExpr> query = definition->get_Query();
    definition->CheckQuery(env);
    view.put_SqlObject(smart_ptr<I_Node>(query.get()));
    view.put_ColumnList(definition->get_Columns());
    if (const smart_ptr<I_Consumer> consumer = query_interface<I_Consumer>(&view))
        ForEachTable(*query->get_OwnEnvironment(), consumer);
}

}  // namespace kor::ksql
