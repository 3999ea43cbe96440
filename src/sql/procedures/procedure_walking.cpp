/*
 * Builds the statement nodes of procedure bodies for the tree walker and checks what has to be
 * known during the walk. A rule makes an empty block, list or Node_If first, fills it through the
 * Add functions as it meets each part, then hands it on to the node that holds it. Jump labels are
 * kept in StatementLabels: Scope pushes and drops them, Body hides those of the surrounding body,
 * and CheckTarget searches them, so a label has to be entered before the statements inside it are
 * walked. Refusals are thrown as exceptions.
 */
#include "sql/procedures/procedure_walking.h"

#include <limits>

#include <antlr/TreeParser.hpp>

#include "expressions/factories/expression_factories.h"
#include "frame/error_codes.h"
#include "sql/core/sql_errors.h"
#include "sql/core/token_kinds.h"
#include "sql/walker/KSQL_TreeParserTokenTypes.hpp"
#include "sql/walker/walker_support.h"

namespace kor::ksql {

namespace {
constexpr u32 kInitialListRoom = 10;
}

smart_ptr<Node_Block> MakeBlock(Node_Block* upper) {
    smart_ptr<Node_Block> block(new Node_Block());
    block->put_UpperBlock(upper);
    return block;
}

smart_ptr<SqlNodeList> MakeSqlNodeList() { return smart_ptr<SqlNodeList>(new SqlNodeList(kInitialListRoom)); }

smart_ptr<ParameterList> MakeParameterList() { return smart_ptr<ParameterList>(new ParameterList(kInitialListRoom)); }

// The cast does not check `mode`, so the caller must pass a number that is already a value of
// EParameterMode.
smart_ptr<ENode_ParameterDef> MakeParameter(const std::string& name, smart_ptr<I_ENode> type, u32 mode) {
    return smart_ptr<ENode_ParameterDef>(
        new ENode_ParameterDef(name, std::move(type), static_cast<EParameterMode>(mode)));
}

smart_ptr<I_SqlNode> MakeProcedureDef(const std::string& name, bool orReplace, smart_ptr<ParameterList> parameters,
                                      smart_ptr<Node_Block> body, std::string_view text,
                                      const antlr::RefAST& statement) {
    // The offsets read from `statement` are applied to `text`, so both must come from the same
    // source; offsets into another text would cut out the wrong span.
    return smart_ptr<I_SqlNode>(
        new Node_Procedure_Def(name, orReplace, std::move(parameters), std::move(body),
                               OwnStatementText(text, StartOffset(statement), EndOffset(statement))));
}

smart_ptr<I_SqlNode> CreateProcedureDropDef(const std::string& name, bool ifExists) {
    return smart_ptr<I_SqlNode>(new Node_ProcedureDropDef(name, ifExists));
}

void AddStatement(SqlNodeList& list, const smart_ptr<I_SqlNode>& statement) {
    // A null statement is skipped, so a rule that built nothing can still call this and no empty
    // entry gets into the list.
    if (statement) list.AddItem(statement);
}

void AddVariableDef(SqlNodeList& list, const std::string& name, smart_ptr<I_ENode> type,
                    smart_ptr<I_ENode> defaultValue) {
    list.AddItem(CreateVariableDef(name, std::move(type), std::move(defaultValue)));
}

smart_ptr<Node_If> MakeIf() { return smart_ptr<Node_If>(new Node_If()); }

// Condition and branch are added by the same call, which keeps the two sequences of the node
// paired: the second condition belongs to the second branch.
void AddBranch(Node_If& node, smart_ptr<I_ENode> condition, const smart_ptr<Node_Block>& branch) {
    node.AddCondition(std::move(condition));
    node.AddBranch(smart_ptr<I_SqlNode>(branch.get()));
}

// ELSE is stored as one more pair with a condition of its own, so the numbers of conditions and
// branches stay equal.
void AddElseBranch(Node_If& node, const smart_ptr<Node_Block>& branch) { AddBranch(node, MakeElseCondition(), branch); }

// The result is an ordinary condition of the type AddBranch takes, so the WHEN parts of a simple
// CASE can be put into a Node_If like those of an IF.
smart_ptr<I_ENode> MakeCaseCondition(smart_ptr<I_ENode> operand, smart_ptr<I_ENode> value) {
    return MakeCompare(std::move(operand), kCompareEqual, std::move(value));
}

smart_ptr<I_SqlNode> MakeWhile(smart_ptr<I_ENode> condition, smart_ptr<Node_Block> body) {
    return smart_ptr<I_SqlNode>(new Node_While(std::move(condition), std::move(body)));
}

smart_ptr<I_SqlNode> MakeRepeat(smart_ptr<Node_Block> body, smart_ptr<I_ENode> condition) {
    return smart_ptr<I_SqlNode>(new Node_Repeat(std::move(body), std::move(condition)));
}

smart_ptr<I_SqlNode> MakeLoop(smart_ptr<Node_Block> body) {
    return smart_ptr<I_SqlNode>(new Node_Loop(std::move(body)));
}

smart_ptr<I_SqlNode> MakeIterate(const std::string& label) { return smart_ptr<I_SqlNode>(new Node_Iterate(label)); }

smart_ptr<I_SqlNode> MakeLeave(const std::string& label) { return smart_ptr<I_SqlNode>(new Node_Leave(label)); }

// Pushes onto the shared stack; the Scope's destructor cuts the stack back to the depth it had
// when the Scope was made. Scopes must therefore end in the reverse order of their making. A null
// `statement` gets type 0 and counts as no loop, so its label serves LEAVE but not ITERATE.
void StatementLabels::Scope::Enter(const std::string& label, const antlr::RefAST& statement) {
    using T = KSQL_TreeParserTokenTypes;
    const int type = statement ? statement->getType() : 0;
    const bool loop = type == T::LITERAL_loop || type == T::LITERAL_while || type == T::LITERAL_repeat;
    mLabels.mEntries.emplace_back(label, loop);
}

// Swapping with the empty mOuter leaves the stack empty for the new body and costs no copy. When
// `ownBody` is false nothing moves and the labels around stay visible.
StatementLabels::Body::Body(StatementLabels& labels, bool ownBody) noexcept : mLabels(labels), mOwnBody(ownBody) {
    if (mOwnBody) mOuter.swap(mLabels.mEntries);
}

// Swaps the outer labels back, also when an exception ends the walk. A Scope made inside the body
// must be gone by now, since its destructor would otherwise cut the outer stack to a depth taken
// from the inner one.
StatementLabels::Body::~Body() {
    if (mOwnBody) mOuter.swap(mLabels.mEntries);
}

// An empty label passes without a search. Otherwise the search runs from the innermost entry
// outwards and ends at the first match. With a loop `a` around a block `a`, LEAVE a inside the
// block is accepted, but ITERATE a is refused: the block hides the loop.
void StatementLabels::CheckTarget(RunSignal::Kind kind, const std::string& label) const {
    if (label.empty()) return;
    for (auto entry = mEntries.rbegin(); entry != mEntries.rend(); ++entry) {
        if (entry->first != label) continue;
        // The innermost statement of the name is the one meant, even when it cannot be iterated.
        if (kind == RunSignal::kLeave || entry->second) return;
        break;
    }
    const char* word = kind == RunSignal::kLeave ? "LEAVE " : "ITERATE ";
    throw xKSQL_Semantic(err::kSignalOutsideBlock, StringFromUTF8(word + label));
}

// When AsProcedural gives null for the statement, the label is dropped without an error.
void PutLabel(const smart_ptr<I_SqlNode>& statement, const std::string& label) {
    if (ProceduralNode* procedural = AsProcedural(statement.get())) procedural->put_Label(label);
}

smart_ptr<Node_EcxeptionWhen> MakeHandler() { return smart_ptr<Node_EcxeptionWhen>(new Node_EcxeptionWhen()); }

smart_ptr<ErrorCodeName_List> MakeCodeList() { return smart_ptr<ErrorCodeName_List>(new ErrorCodeName_List()); }

void AddCode(ErrorCodeName_List& list, const std::string& text) { list.AddName(StringFromUTF8(text)); }

smart_ptr<I_SqlNode> MakeCursorDef(const std::string& name, smart_ptr<I_SqlNode> query) {
    return smart_ptr<I_SqlNode>(new Node_CursorDef(name, std::move(query)));
}

smart_ptr<I_SqlNode> MakeCursorOpen(const std::string& name) { return smart_ptr<I_SqlNode>(new Node_CursorOpen(name)); }

smart_ptr<I_SqlNode> MakeCursorClose(const std::string& name) {
    return smart_ptr<I_SqlNode>(new Node_CursorClose(name));
}

smart_ptr<I_SqlNode> MakeCursorFetch(const std::string& name, u32 orientation, i32 count, smart_ptr<Name_List> into) {
    return smart_ptr<I_SqlNode>(new Node_CursorFetch(name, orientation, count, std::move(into)));
}

// Reading stops at the first character that is no digit, so "12x" gives 12 and an empty text gives
// 0.
i32 ReadFetchCount(const std::string& digits) {
    constexpr u64 kMax = static_cast<u64>(std::numeric_limits<i32>::max());
    u64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<u64>(c - '0');
        // Testing after each digit keeps `value` far from overflowing 64 bits: it is at most
        // 2147483647 before the next multiplication. "2147483648" exceeds the limit at its last
        // digit and gives 2147483647.
        if (value > kMax) return static_cast<i32>(kMax);
    }
    return static_cast<i32>(value);
}

namespace {

// BodyStatement wraps just the kinds listed here. A new kind of definition has to be added, or it
// will run in a body without being checked again.
bool IsDefinitionRoot(int type) {
    using T = KSQL_TreeParserTokenTypes;
    return IsOneOfKinds(
        type, {T::CREATE_INDEX,    T::CREATE_VIEW,    T::CREATE_BINARY_LINK, T::CREATE_TRIGGER, T::CREATE_PROCEDURE,
               T::DATABASE_CREATE, T::DATABASE_DROP,  T::DROP_INDEX,         T::DROP_LINK,      T::DROP_VIEW,
               T::DROP_TRIGGER,    T::DROP_PROCEDURE, T::EVENT_CREATE,       T::EVENT_DROP,     T::EVENT_ALTER,
               T::ALTER_TRIGGER,   T::ROLE_CREATE,    T::ROLE_DROP,          T::LITERAL_create, T::LITERAL_drop,
               T::LITERAL_alter});
}

}  // namespace

// A null statement comes back as null, which AddStatement then skips. The root type is passed in
// because the choice rests on the tree, not on the built node: CREATE_INDEX leads to a wrapper,
// while a type outside the list gives the same statement back.
smart_ptr<I_SqlNode> BodyStatement(smart_ptr<I_SqlNode> statement, int rootType) {
    if (!statement || !IsDefinitionRoot(rootType)) return statement;
    return smart_ptr<I_SqlNode>(new Node_RecheckedStatement(std::move(statement)));
}

void ExpectEnd(const antlr::RefAST& node) {
    // The end of a sibling list may show as a null reference or as ASTNULL, the node ANTLR tree
    // parsers use for a missing tree, so both are accepted.
    if (node && node != antlr::TreeParser::ASTNULL)
        throw xKSQLException(err::kSyntaxError, ("unexpected " + node->getText() + " in a statement block").c_str());
}

}  // namespace kor::ksql
