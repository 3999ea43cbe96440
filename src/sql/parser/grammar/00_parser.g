// The SQL grammar. The fragments of this folder are joined in file-name order into one
// grammar at build time; this first one holds the parser's options, its members and the
// statement list with the dispatch of statements by their first two tokens.
//
// Conventions of every fragment:
// - defaultErrorHandler is off: a rule never catches, the first error ends the parse.
// - A guess that several rules may need is a semantic predicate { Guess(...) }?, which
//   remembers each outcome by rule and token, so that nested text is tried once.
// - A rule that nests (values, conditions, queries, rows) opens with a RuleMemo, which keeps
//   its outcome inside trials, so that the trials of the levels around it do not try it again.
// - Actions call the named functions of sql_parser_actions.cpp, one line each.

header "pre_include_hpp" {
#include "sql/parser/sql_ast.h"
}

header "post_include_hpp" {
#include "kshared/io/stream.h"
#include "sql/parser/lex_token_stream.h"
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
    // The highest marker number of the whole text, "?" or ":n": how many bound values it reads.
    u32 mHighestMarker = 0;

    // Forgets what the previous text left: remembered guesses, depth and counts.
    void ResetForText() {
        mState.Reset();
        mParameterCount = 0;
        mHighestMarker = 0;
    }

    // The look-ahead of the generated rules, through `lookahead` when one is given. They are
    // final, so that the rules call them directly.
    void UseLookahead(SqlTokenBuffer* lookahead) { mLookahead = lookahead; }
    int LA(unsigned int i) final { return mLookahead != nullptr ? mLookahead->LA(i) : LLkParser::LA(i); }
    antlr::RefToken LT(unsigned int i) final {
        return mLookahead != nullptr ? mLookahead->LT(i) : LLkParser::LT(i);
    }
    void consume() final;
    unsigned int mark() final { return mLookahead != nullptr ? mLookahead->Mark() : LLkParser::mark(); }
    void rewind(unsigned int place) final {
        if (mLookahead != nullptr) {
            mLookahead->Rewind(place);
        } else {
            LLkParser::rewind(place);
        }
    }
    // Registers the node types with `factory` and makes its nodes SqlAST nodes.
    static void InstallNodeFactory(antlr::ASTFactory& factory);

private:
    friend class NestingGuard;
    ParserState mState;
    SqlTokenBuffer* mLookahead = nullptr;

    // --- Guesses and checks; they run also while guessing. ---
    bool Guess(GuessKind kind, void (KSQL_Parser::*trial)());
    // The guesses that the next few tokens settle without a trial where they can.
    bool IsRowPredicate();
    bool IsValuePredicate();
    bool IsRoutineCall();
    // Whether the next token is a name or a number that makes a whole value: the token after it
    // ends a value wherever one stands.
    bool IsLoneValue();
    // The number of tokens of a lone operand at the next token (a constant, a marker, or a
    // column with at most one qualifier), or 0.
    u32 LoneOperandLength();
    // The words between "create" and the object's keyword: [[GLOBAL|LOCAL] TEMPORARY]
    // [RAM|SYSTEM] before TABLE, [OR REPLACE] before TRIGGER, PROCEDURE and VIEW.
    bool IsCreateTable();
    bool IsCreateOrReplace(int object);
    bool RejectStandalone(bool standalone, bool joined, bool derived);
    static bool Note(bool& flag) { flag = true; return true; }
    bool ExpectNullsWord();

    // --- Tree building; these run only when not guessing. ---
    u32 NextStart();
    antlr::RefAST Wrap(int type, antlr::RefAST tree);
    antlr::RefAST WrapStatement(antlr::RefAST tree, u32 start);
    antlr::RefAST Leaf(int type, const std::string& text);
    antlr::RefAST Binding();
    antlr::RefAST NumberedBinding(const std::string& number);
    void Retype(antlr::RefAST node, int type);
    void AddChild(antlr::ASTPair& current, antlr::RefAST node);
    void AddJoinMarks(antlr::ASTPair& current, antlr::RefAST& natural, antlr::RefAST& joinType);
    antlr::RefAST DataType(int code, antlr::RefAST first = {}, antlr::RefAST second = {});
    antlr::RefAST JoinStrings(antlr::RefAST strings);
    antlr::RefAST Tree(std::initializer_list<antlr::RefAST> nodes);
    antlr::RefAST TrimArgs(antlr::RefAST characters, antlr::RefAST string);
    antlr::RefAST NullsByName(const antlr::RefToken& word);
    antlr::RefAST ErrorCode(std::initializer_list<antlr::RefToken> pieces);
    antlr::RefAST WrapEvent(int type, antlr::RefAST tree, u32 actionStart);
    antlr::RefAST WrapSpan(int type, antlr::RefAST tree, u32 start);
    void RequireNameWord(const antlr::RefToken& word);
    // NULLS is followed by FIRST or LAST: a syntax error at `word`, which is neither.
    [[noreturn]] void RefuseNullsWord(const antlr::RefToken& word);

public:
    // Where recognition errors are reported as lines of text; none by default, and nothing
    // is ever written to the standard streams. The stream is borrowed.
    void put_ErrorStream(I_OStream* stream) { mErrorStream = stream; }
    void reportError(const antlr::RecognitionException& failure) override;
    void reportError(const std::string& message) override;
    void reportWarning(const std::string& message) override;

private:
    I_OStream* mErrorStream = nullptr;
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

// Statements nest through procedure bodies and event actions; each level counts.
statement
options { generateAmbigWarnings = false; }
{ NestingGuard nesting(mState, LT(1)); }
    : schema_statement
    | query_or_data_statement
    | ( "set" "transaction" | "commit" | "rollback" ) => transaction_statement
    | admin_statement
    ;

schema_statement
    : create_statement
    | alter_or_drop_statement
    ;

// OR REPLACE is settled by the keyword after it, so each object reaches its own rule.
create_statement
options { generateAmbigWarnings = false; }
    : { IsCreateTable() }? create_table_statement
    | { IsCreateOrReplace(LITERAL_trigger) }? create_trigger_statement
    | { IsCreateOrReplace(LITERAL_procedure) }? create_procedure_statement
    | { IsCreateOrReplace(LITERAL_view) }? create_view_statement
    | create_index_statement
    | create_binary_link_statement
    | create_role_statement
    | grant_statement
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
    | link_records_statement
    | insert_statement
    | call_statement
    | unlink_records_statement
    ;

admin_statement
options { generateAmbigWarnings = false; }
    : set_property_statement
    | diagnose_statement
    | repair_statement
    | reindex_statement
    | get_property_statement
    | compact_statement
    | defragment_statement
    | convert_rdblink_statement
    | clone_database_statement
    | backup_database_statement
    | use_statement
    | print_statement
    | copy_links_statement
    | show_properties_statement
    | show_statement
    | event_statement
    | database_statement
    ;
