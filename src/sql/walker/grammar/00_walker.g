// The SQL tree walker: it turns the parser's syntax tree of a statement list into statement
// nodes. The fragments of this folder are joined in file-name order into one tree grammar at
// build time; this first one holds the walker's options and members, the start rule and the
// dispatch of a statement by the type of its first node.
//
// Conventions of every fragment:
// - defaultErrorHandler is off: a rule never catches; the first tree it does not expect ends
//   the walk, and the statement road reports it as a syntax error.
// - Actions are one-line calls into the functions and node classes of the walker's C++ side;
//   a rule hands texts on as the UTF-8 of its nodes and builds nothing itself.
// - Rules that recurse with the tree (expressions, queries, blocks) hold a DepthGuard, so a
//   tree too deep for the stack is refused instead of overflowing it. Sibling runs (lists,
//   operands, statements) are loops.

header "pre_include_hpp" {
#include "sql/walker/walker_includes.h"
}

options {
    language = "Cpp";
    namespace = "kor::ksql";
    namespaceStd = "std";
    namespaceAntlr = "antlr";
    genHashLines = false;
}

class KSQL_TreeParser extends TreeParser;
options {
    importVocab = KSQL;
    buildAST = false;
    defaultErrorHandler = false;
}

{
public:
    // While a CREATE TRIGGER's body is walked, a qualifier equal to one of the REFERENCING
    // aliases (kept lower-cased) names the new or the old row.
    bool mInTrigger = false;
    std::string mNewAlias;
    std::string mOldAlias;
    // Where `reportError` writes; nothing sets it, and the rules never report.
    I_OStream* mErrorOutput = nullptr;

    void reportError(const antlr::RecognitionException& failure) override;

    // The nesting depth of the rules that recurse with the tree.
    u32 mDepth = 0;
    // The labels of the statements around the one being walked in a body.
    StatementLabels mLabels;
    // The byte span of the statement being walked in the UTF-8 text: what a view keeps.
    u32 mStatementStart = 0;
    u32 mStatementEnd = 0;

    // The UTF-8 text being walked: definitions that keep their own source (views, procedures,
    // triggers, events, CHECK conditions) cut it out of here by the byte span of their node.
    std::string_view mText;
    std::string SourceText(const antlr::RefAST& node) const { return SpanText(mText, node); }

private:
    // The operator at `root` over its operands, and so on down its left edge.
    smart_ptr<I_ENode> WalkOperatorChain(antlr::RefAST root);
}

// ---------------------------------------------------------------- statement lists

// One entry for each statement, also when its rule built no node: such an entry is refused
// when its statement's turn comes, after the statements before it have run.
statement_list returns [smart_ptr<StatementList> r = MakeStatementList()]
{ smart_ptr<I_SqlNode> s; }
    : ( #(t:SQL_STATEMENT { mInTrigger = false; mNewAlias.clear(); mOldAlias.clear();
                            mStatementStart = StartOffset(t); mStatementEnd = EndOffset(t); }
          s=statement) { r->AddItem(s); s = nullptr; } )*
    ;

// The kinds of statement that a statement list takes, by the type of the statement's first
// node. Procedural statements and the cursor statements occur only inside blocks; each rule
// below routes on, without consuming, to the rule of one statement.
statement returns [smart_ptr<I_SqlNode> r]
    : r=transaction_statement
    | r=definition_statement
    | r=data_statement
    | r=administration_statement
    ;

// CREATE, ALTER and DROP of tables, views, indexes, links, triggers, procedures and roles.
definition_statement returns [smart_ptr<I_SqlNode> r]
    : r=create_statement
    | r=alter_or_drop_statement
    ;

create_statement returns [smart_ptr<I_SqlNode> r]
    : r=create_table_statement
    | r=create_view_statement
    | r=create_trigger_statement
    | r=create_procedure_statement
    | r=create_index_statement
    | r=create_binary_link_statement
    | r=create_role_statement
    ;

// Queries and the statements that change data or variables.
data_statement returns [smart_ptr<I_SqlNode> r]
    : r=query_statement
    | r=with_statement
    | r=data_change_statement
    ;

data_change_statement returns [smart_ptr<I_SqlNode> r]
    : r=insert_statement
    | r=assignment_statement
    | r=delete_statement
    | r=update_statement
    | r=link_records_statement
    | r=unlink_records_statement
    | r=call_statement
    ;
