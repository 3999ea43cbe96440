// The SQL grammar. The fragments of this folder are joined in file-name order into one
// grammar at build time; this first one holds the parser's options, its members and the
// statement list with the dispatch of statements by their first two tokens.
//
// Conventions of every fragment:
// - defaultErrorHandler is off: a rule never catches, the first error ends the parse.
// - A guess that several rules may need is a semantic predicate { Guess(...) }?, which
//   remembers each outcome by rule and token, so that nested text is tried once.
// - Actions call the named functions of sql_parser_actions.cpp, one line each.

header "pre_include_hpp" {
#include "sql/parser/sql_ast.h"
}

header "post_include_hpp" {
#include "sql/parser/sql_parser_state.h"
}

options {
    language = "Cpp";
    namespace = "kor::ksql";
    namespaceStd = "std";
    namespaceAntlr = "antlr";
    genHashLines = false;
}

class KSQL_Parser extends Parser;
options {
    k = 2;
    importVocab = Sql;
    exportVocab = KSQL;
    buildAST = true;
    defaultErrorHandler = false;
    codeGenMakeSwitchThreshold = 3;
    codeGenBitsetTestThreshold = 4;
}

{
public:
    // The count of "?" markers of the current statement; the next one takes count + 1.
    u32 mParameterCount = 0;

    // Forgets what the previous text left: remembered guesses, depth and counts.
    void ResetForText() { mState.Reset(); mParameterCount = 0; }

    void consume() override;
    // Registers the node types with `factory` and makes its nodes SqlAST nodes.
    static void InstallNodeFactory(antlr::ASTFactory& factory);

private:
    friend class NestingGuard;
    ParserState mState;

    // --- Guesses and checks; they run also while guessing. ---
    bool Guess(GuessKind kind, void (KSQL_Parser::*trial)());
    bool RejectStandalone(bool standalone, bool joined, bool derived);
    static bool Note(bool& flag) { flag = true; return true; }

    // --- Tree building; these run only when not guessing. ---
    u32 NextStart();
    antlr::RefAST Wrap(int type, antlr::RefAST tree);
    antlr::RefAST WrapStatement(antlr::RefAST tree, u32 start);
    antlr::RefAST Leaf(int type, const std::string& text);
    antlr::RefAST Binding();
    void Retype(antlr::RefAST node, int type);
    void AddChild(antlr::ASTPair& current, antlr::RefAST node);
    void AddJoinMarks(antlr::ASTPair& current, antlr::RefAST& natural, antlr::RefAST& joinType);
    antlr::RefAST DataType(int code, antlr::RefAST first = {}, antlr::RefAST second = {});
    antlr::RefAST JoinStrings(antlr::RefAST strings);
    antlr::RefAST Tree(std::initializer_list<antlr::RefAST> nodes);
    antlr::RefAST TrimArgs(antlr::RefAST characters, antlr::RefAST string);
    antlr::RefAST NullsByName(const antlr::RefToken& word);
}

// ---------------------------------------------------------------- statement lists

statement_list
    : EOF!
    | sql_statement ( SEMI! ( sql_statement )? )* EOF!
    ;

sql_statement
{ u32 start = NextStart(); }
    : { mParameterCount = 0; } statement
      { #sql_statement = WrapStatement(#sql_statement, start); }
    ;

statement
options { generateAmbigWarnings = false; }
    : query_or_data_statement
    | ( "set" "transaction" | "commit" | "rollback" ) => transaction_statement
    | admin_statement
    ;


query_or_data_statement
options { generateAmbigWarnings = false; }
    : ordered_query_expression
    | data_change_statement
    | with_statement
    ;

data_change_statement
    : delete_statement
    | assignment_statement
    | update_statement
    | insert_statement
    | call_statement
    ;

admin_statement
    : print_statement
    ;
