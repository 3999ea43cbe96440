// The named functions that the grammar's actions and predicates call.
#include <antlr/ASTFactory.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/RecognitionException.hpp>

#include <algorithm>
#include <exception>
#include <string>

#include "kshared/base/string.h"

#include "sql/core/token_kinds.h"
#include "sql/parser/KSQL_Parser.hpp"
#include "sql/parser/lex_token_stream.h"
#include "sql/parser/sql_parser.h"
#include "sql/parser/sql_token_types.h"

namespace kor::ksql {

namespace {

// Restores the token position and the guessing level however a trial ends.
class TrialScope {
public:
    // The marker is taken before the level rises. It also keeps the buffer from dropping tokens,
    // so the place to return to still exists when the trial ends.
    TrialScope(ParserState& state, antlr::ParserSharedInputState& input, antlr::Parser& parser)
        : mState(state), mInput(input), mParser(parser), mMarker(parser.mark()), mNextOrdinal(state.mNextOrdinal) {
        // Rules generated by ANTLR 2 skip their actions and tree building while the level is above
        // 0, so a trial makes no nodes and counts no markers.
        ++mInput->guessing;
    }
    ~TrialScope() {
        mParser.rewind(mMarker);
        // The rewind moves only the buffer's place. The ordinal is kept by consume(), so it has to
        // be put back by hand, or a later RuleMemo would record a wrong end.
        mState.mNextOrdinal = mNextOrdinal;
        --mInput->guessing;
    }
    TrialScope(const TrialScope&) = delete;
    TrialScope& operator=(const TrialScope&) = delete;

private:
    ParserState& mState;
    antlr::ParserSharedInputState& mInput;
    antlr::Parser& mParser;
    unsigned mMarker;
    u32 mNextOrdinal;
};

}  // namespace

NestingGuard::NestingGuard(ParserState& state, const antlr::RefToken& next) : mState(state) {
    if (++mState.mDepth > kNestingLimit) {
        // A constructor that throws gets no destructor call, so the level just taken is given back
        // here.
        --mState.mDepth;
        std::string message =
            "line " + std::to_string(next->getLine()) + ":" + std::to_string(next->getColumn()) +
            ": the statement nests too deeply: expressions, conditions, queries and blocks nest at most " +
            std::to_string(kNestingLimit) + " levels, counted together";
        throw xKSQLException(err::kSyntaxError, message.c_str());
    }
}

// Remembers, during a trial, where a rule that starts at this token ended or that it failed, so
// that a later trial over the same tokens need not walk them again. Outside a trial it does
// nothing, since the rule must then really run to build its tree.
RuleMemo::RuleMemo(ParserState& state, antlr::ParserSharedInputState& input, antlr::Parser& parser, MemoRule rule)
    : mState(state), mParser(parser), mRule(rule), mActive(input->guessing > 0) {
    if (!mActive) return;
    mStart = SqlToken::From(mParser.LT(1)).get_Ordinal();
    // The count is kept rather than a yes or no, because the guard may itself be made while
    // another exception is unwinding; only a higher count at the end means that this rule failed.
    mExceptions = std::uncaught_exceptions();
}

RuleMemo::~RuleMemo() {
    if (!mActive) return;
    // A failure other than a recognition error (the scanner's, the nesting limit's) ends the
    // whole parse, so the failure kept for it is never read.
    if (std::uncaught_exceptions() > mExceptions) {
        mState.RememberRule(mRule, mStart, ParserState::kRuleFailed);
    } else if (mState.mNextOrdinal > mStart) {
        // The end is the ordinal behind the last token consumed: a rule over tokens 5 to 7 is kept
        // as start 5, end 8. A rule that consumed nothing is not remembered and simply runs again.
        mState.RememberRule(mRule, mStart, mState.mNextOrdinal);
    }
}

// True means that the rule's tokens have been skipped and its body must not run. A remembered
// failure is thrown again as a recognition error, which the enclosing trial handles like the first
// one.
bool RuleMemo::Replayed() {
    if (!mActive) return false;
    const u32 end = mState.RecallRule(mRule, mStart);
    if (end == ParserState::kRuleUnknown) return false;
    // The answer is already stored, so the destructor has nothing left to record.
    mActive = false;
    if (end == ParserState::kRuleFailed) throw antlr::NoViableAltException(mParser.LT(1), mParser.getFilename());
    // A trial holds a marker, so the tokens up to `end` are still buffered.
    mParser.rewind(mParser.mark() + (end - mStart));
    // The jump bypasses consume(), so the ordinal is moved here; an outer memo reads it as its own
    // end. At place 12, a rule from 5 to 8 jumps to place 15 and sets the ordinal to 8.
    mState.mNextOrdinal = end;
    return true;
}

void KSQL_Parser::InstallNodeFactory(antlr::ASTFactory& factory) {
    factory.setMaxNodeType(kSqlTokenTypeCount - 1);
    // This sets the default node class of the factory. The casts to SqlAST in the wrappers and in
    // SqlAST::From rely on every node being one.
    factory.setASTNodeFactory("SqlAST", &SqlAST::factory);
}

void KSQL_Parser::consume() {
    if (mLookahead == nullptr) {
        LLkParser::consume();
        return;
    }
    // The token is read before the buffer moves on, since Consume may drop it and leave this
    // reference dangling.
    const SqlToken& token = SqlToken::From(mLookahead->LT(1));
    mState.mLastEnd = token.get_EndOffset();
    mState.mNextOrdinal = token.get_Ordinal() + 1;
    mLookahead->Consume();
}

// Tries a rule from the current token and leaves the parser where it was. The answer is kept by
// kind of guess and byte offset, so asking again at the same place costs one lookup; a negative
// answer from Recall means not yet tried.
bool KSQL_Parser::Guess(GuessKind kind, void (KSQL_Parser::*trial)()) {
    const u32 offset = SqlToken::From(LT(1)).get_StartOffset();
    if (int known = mState.Recall(kind, offset); known >= 0) return known == 1;
    bool fits = true;
    {
        // Only a failure to recognise the text says the guess does not fit; a failure of the
        // scanner or the nesting limit ends the parse.
        TrialScope scope(mState, inputState, *this);
        // The catch stands inside the scope, so the position is restored after a mismatch too. Any
        // other exception passes through the scope, and then no answer is remembered.
        try {
            (this->*trial)();
        } catch (const antlr::RecognitionException&) {
            fits = false;
        }
    }
    mState.Remember(kind, offset, fits);
    return fits;
}

// Counts the tokens of an operand that can be told by looking ahead: 1 for a literal, a marker or
// a plain name, 3 for "a.b", and 0 when it is nothing of the kind. For "a.b.c" it gives 3 with a
// DOT behind, which none of the callers' quick tests accept, so the trial decides.
u32 KSQL_Parser::LoneOperandLength() {
    switch (LA(1)) {
        case UINT:
        case NUM_FLOAT:
        case STRING_LITERAL:
        case QUESTION:
            return 1;
        case IDENTIFIER:
        case DELIMITED:
            if (LA(2) != DOT) return 1;
            return LA(3) == IDENTIFIER || LA(3) == DELIMITED ? 3 : 0;
        default:
            return 0;
    }
}

namespace {

bool IsComparison(int type) {
    using T = SqlTokenType;
    return IsOneOfKinds(type, {T::EQUAL, T::NOT_EQUAL, T::BANG_EQUAL, T::LESS, T::GREATER, T::LESS_EQUAL,
                               T::GREATER_EQUAL, T::STAR_EQUAL, T::EQUAL_STAR, T::STAR_EQUAL_STAR});
}

bool IsPatternMatch(int type) {
    using T = SqlTokenType;
    return IsOneOfKinds(type, {T::LITERAL_like, T::LITERAL_regex, T::LITERAL_regexp});
}

}  // namespace

// The trial parses a row value and looks for what may follow it in a row predicate. After a lone
// operand the row value ends at the next token, so that token, and after NOT the one behind it,
// tell the outcome; a pattern match is a value predicate.
bool KSQL_Parser::IsRowPredicate() {
    // In "a.b NOT IN (1)" the length is 3, so the fourth token is NOT and the fifth IN, which
    // answers true without a trial. Whatever these tests leave open, such as "a + 1", falls
    // through to the guess.
    if (const u32 length = LoneOperandLength(); length > 0) {
        const int next = LA(length + 1);
        if (IsComparison(next) || next == LITERAL_is || next == LITERAL_in || next == LITERAL_between ||
            next == LITERAL_overlaps || next == LITERAL_match)
            return true;
        if (IsPatternMatch(next)) return false;
        if (next == LITERAL_not) {
            const int after = LA(length + 2);
            if (after == LITERAL_in || after == LITERAL_between) return true;
            if (IsPatternMatch(after)) return false;
        }
    }
    return Guess(GuessKind::kRowPredicate, &KSQL_Parser::guess_row_predicate);
}

// The trial parses a value; a lone operand followed by a pattern match is one.
bool KSQL_Parser::IsValuePredicate() {
    if (const u32 length = LoneOperandLength(); length > 0) {
        const int next = LA(length + 1);
        // NOT settles it as well: the value ends in front of it, so the trial would have matched
        // by then.
        if (IsPatternMatch(next) || next == LITERAL_not) return true;
    }
    return Guess(GuessKind::kValuePredicate, &KSQL_Parser::value_expression);
}

// Tells from two tokens that a value is a single name or number, because the second can only
// follow a finished value. "a, b" answers true; "a + 1" and "a.b" answer false.
bool KSQL_Parser::IsLoneValue() {
    const int first = LA(1);
    if (first != IDENTIFIER && first != DELIMITED && first != UINT && first != NUM_FLOAT) return false;
    const int next = LA(2);
    if (IsComparison(next)) return true;
    switch (next) {
        case antlr::Token::EOF_TYPE:
        case COMMA:
        case RPAREN:
        case SEMI:
        case LITERAL_from:
        case LITERAL_where:
        case LITERAL_group:
        case LITERAL_having:
        case LITERAL_order:
        case LITERAL_limit:
        case LITERAL_and:
        case LITERAL_or:
        case LITERAL_not:
        case LITERAL_is:
        case LITERAL_in:
        case LITERAL_between:
        case LITERAL_like:
        case LITERAL_when:
        case LITERAL_then:
        case LITERAL_else:
        case LITERAL_end:
            return true;
        default:
            return false;
    }
}

// The rule is tried only where a routine's name is followed by a parenthesis, which is all that
// a call's start needs.
bool KSQL_Parser::IsRoutineCall() { return LA(2) == LPAREN; }

// Answers true or throws, so it can stand as a condition in a rule. The exception is a recognition
// error, so inside a trial it only makes the guess fail.
bool KSQL_Parser::RejectStandalone(bool standalone, bool joined, bool derived) {
    if (standalone && !joined && !derived) throw antlr::NoViableAltException(LT(1), getFilename());
    return true;
}

bool KSQL_Parser::IsCreateTable() {
    int next = 2;
    if (LA(next) == LITERAL_global || LA(next) == LITERAL_local) {
        // GLOBAL and LOCAL need TEMPORARY behind them. `next` is left on that word, and the
        // following step passes it: in CREATE GLOBAL TEMPORARY TABLE it goes from 2 to 3 to 4,
        // where TABLE is found.
        if (LA(++next) != LITERAL_temporary) return false;
    }
    if (LA(next) == LITERAL_temporary) ++next;
    if (LA(next) == LITERAL_ram || LA(next) == LITERAL_system) ++next;
    return LA(next) == LITERAL_table;
}

// Looks only behind the first token, which the caller must know to be CREATE. Once OR is seen,
// REPLACE and the object's word must both follow.
bool KSQL_Parser::IsCreateOrReplace(int object) {
    if (LA(2) == LITERAL_or) return LA(3) == LITERAL_replace && LA(4) == object;
    return LA(2) == object;
}

bool KSQL_Parser::ExpectNullsWord() {
    const int next = LA(1);
    // An identifier of any spelling passes here, since the token type does not tell which word it
    // is; NullsByName compares the text and refuses the wrong ones.
    if (next != LITERAL_first && next != LITERAL_last && next != IDENTIFIER) RefuseNullsWord(LT(1));
    return true;
}

void KSQL_Parser::RequireNameWord(const antlr::RefToken& word) {
    // The word is compared as written: NAME and Name are refused, at the element name.
    if (word->getText() != "name") {
        throw antlr::RecognitionException("expecting \"name\" in lower case, found '" + word->getText() + "'",
                                          getFilename(), word->getLine(), word->getColumn());
    }
}

void KSQL_Parser::reportError(const antlr::RecognitionException& failure) { reportError(failure.toString()); }

void KSQL_Parser::reportError(const std::string& message) {
    // Without a stream the message is dropped; warnings and recognition errors come through here
    // too.
    if (!mErrorStream) return;
    String text(message.c_str());
    mErrorStream->WriteText(text.c_str());
    mErrorStream->WriteText(u"\n");
}

void KSQL_Parser::reportWarning(const std::string& message) { reportError(message); }

u32 KSQL_Parser::NextStart() { return SqlToken::From(LT(1)).get_StartOffset(); }

// No token lies behind a leaf, so its span stays 0 to 0.
antlr::RefAST KSQL_Parser::Leaf(int type, const std::string& text) { return astFactory->create(type, text); }

// Puts a whole sibling chain under a new node. Children with the spans 7 to 8 and 10 to 13 give a
// wrapper of 7 to 13; a null tree gives a childless node with an empty span. The name is not
// copied, so it must come from the static table.
antlr::RefAST KSQL_Parser::Wrap(int type, antlr::RefAST tree) {
    antlr::RefAST root = SqlAST::factory();
    static_cast<SqlAST&>(*root).InitializeNamed(type, kSqlTokenNames[type]);
    if (tree) {
        root->setFirstChild(tree);
        // A wrapper spans what it holds.
        antlr::RefAST last = tree;
        while (last->getNextSibling()) last = last->getNextSibling();
        static_cast<SqlAST&>(*root).put_Span(SqlAST::From(tree).get_StartOffset(), SqlAST::From(last).get_EndOffset());
    }
    return root;
}

antlr::RefAST KSQL_Parser::WrapSpan(int type, antlr::RefAST tree, u32 start) {
    antlr::RefAST root = Wrap(type, tree);
    // Replaces the span that Wrap found. The end is that of the last token consumed, so a closing
    // parenthesis that left no node is covered, provided that this runs before the next token is
    // consumed.
    static_cast<SqlAST&>(*root).put_Span(start, mState.mLastEnd);
    return root;
}

// In a statement whose last token ends at 40, an action from 25 spans 25 to 40, and kNoSpan gives
// 40 to 40.
antlr::RefAST KSQL_Parser::WrapEvent(int type, antlr::RefAST tree, u32 actionStart) {
    antlr::RefAST root = Wrap(type, tree);
    // Without an action the span is empty, at the end of the statement.
    static_cast<SqlAST&>(*root).put_Span(actionStart == kNoSpan ? mState.mLastEnd : actionStart, mState.mLastEnd);
    return root;
}

antlr::RefAST KSQL_Parser::WrapStatement(antlr::RefAST tree, u32 start) {
    antlr::RefAST root = astFactory->create(SQL_STATEMENT, "SQL_STATEMENT");
    root->setFirstChild(tree);
    static_cast<SqlAST&>(*root).put_Span(start, mState.mLastEnd);
    return root;
}

// The first node that is not null becomes the root, and the others become its children in order.
// Nulls leave no gap, so a child's position does not tell which argument it was; if all are null,
// the result is null.
antlr::RefAST KSQL_Parser::Tree(std::initializer_list<antlr::RefAST> nodes) {
    antlr::RefAST root;
    antlr::RefAST last;
    for (const antlr::RefAST& node : nodes) {
        if (!node) continue;
        if (!root) {
            root = node;
        } else if (!last) {
            root->setFirstChild(node);
            last = node;
        } else {
            last->setNextSibling(node);
            last = node;
        }
        // A node may bring siblings of its own. Going to the end of its chain lets the next node
        // be appended instead of cutting that chain off.
        if (last) {
            while (last->getNextSibling()) last = last->getNextSibling();
        }
    }
    return root;
}

// Gives each unnumbered marker the next number in reading order. Numbered markers do not move this
// count: "?", ":5", "?" become 1, 5 and 2, with 5 as the highest.
antlr::RefAST KSQL_Parser::Binding() {
    mHighestMarker = std::max(mHighestMarker, ++mParameterCount);
    return Leaf(BINDING, std::to_string(mParameterCount));
}

antlr::RefAST KSQL_Parser::NumberedBinding(const std::string& number) {
    // The digits of ":n", held at the largest number a marker takes.
    constexpr u32 kLargest = 0x7FFFFFFF;
    u32 value = 0;
    // Holding the value at the limit after each digit keeps the 64-bit product from overflowing,
    // however many digits come: "99999999999" ends at 2147483647. The leaf still keeps the digits
    // as written.
    for (const char digit : number) value = std::min<u64>(u64(value) * 10 + u32(digit - '0'), kLargest);
    mHighestMarker = std::max(mHighestMarker, value);
    return Leaf(BINDING, number);
}

// Only the type changes; text, span and children stay.
void KSQL_Parser::Retype(antlr::RefAST node, int type) { node->setType(type); }

void KSQL_Parser::AddChild(antlr::ASTPair& current, antlr::RefAST node) { astFactory->addASTChild(current, node); }

void KSQL_Parser::AddJoinMarks(antlr::ASTPair& current, antlr::RefAST& natural, antlr::RefAST& joinType) {
    if (natural) astFactory->addASTChild(current, natural);
    if (joinType) astFactory->addASTChild(current, joinType);
    // The caller's handles are cleared, so a mark already placed in the tree is not added a second
    // time by a later call.
    natural = antlr::nullAST;
    joinType = antlr::nullAST;
}

// Type arguments that are absent are passed as null and skipped by Tree, so a type without any has
// the code as its only child.
antlr::RefAST KSQL_Parser::DataType(int code, antlr::RefAST first, antlr::RefAST second) {
    return Tree({Leaf(DATA_TYPE, "DATA_TYPE"), Leaf(code, "TypeValue"), first, second});
}

// Adjacent literals become one constant: 'ab' 'cd' gives "abcd", with nothing put between them.
antlr::RefAST KSQL_Parser::JoinStrings(antlr::RefAST strings) {
    std::string text;
    for (antlr::RefAST node = strings; node; node = node->getNextSibling()) text += node->getText();
    return Leaf(CONST_STR, text);
}

antlr::RefAST KSQL_Parser::TrimArgs(antlr::RefAST characters, antlr::RefAST string) {
    // Without FROM the one expression is the string itself.
    if (string) return Tree({Leaf(TRIM_ARGS, "TRIM_ARGS"), string, characters});
    return Tree({Leaf(TRIM_ARGS, "TRIM_ARGS"), characters});
}

antlr::RefAST KSQL_Parser::ErrorCode(std::initializer_list<antlr::RefToken> pieces) {
    std::string text;
    for (const antlr::RefToken& piece : pieces) {
        // An optional piece that was not written is a null token and adds nothing; "-" and "12"
        // give "-12".
        if (piece) text += piece->getText();
    }
    return Leaf(EXCEPTION_ERRORCODE, text);
}

void KSQL_Parser::RefuseNullsWord(const antlr::RefToken& word) {
    const std::string found =
        word->getType() == antlr::Token::EOF_TYPE ? "the end of the text" : "'" + word->getText() + "'";
    // The plain base class is thrown, not NoViableAltException, so SqlParser reports this wording
    // unchanged and does not search for another token to blame.
    throw antlr::RecognitionException("expecting \"first\" or \"last\", found " + found, getFilename(), word->getLine(),
                                      word->getColumn());
}

antlr::RefAST KSQL_Parser::NullsByName(const antlr::RefToken& word) {
    if (IsEqualIgnoreCase(word->getText().c_str(), "first")) return Leaf(NULLS_ORDER_FIRST, "NULLS_ORDER_FIRST");
    if (IsEqualIgnoreCase(word->getText().c_str(), "last")) return Leaf(LITERAL_last, "last");
    // This call throws, so no path leaves the function without a node.
    RefuseNullsWord(word);
}

}  // namespace kor::ksql
