#pragma once

#include <antlr/Parser.hpp>
#include <antlr/ParserSharedInputState.hpp>
#include <antlr/Token.hpp>
#include <antlr/TokenRefCount.hpp>

#include <exception>
#include <unordered_map>

#include "kshared/base/types.h"

namespace kor::ksql {

// The guesses of the grammar: places where a trial parse decides between alternatives that
// begin alike.
enum class GuessKind : u8 {
    kSubquery,
    kRowPredicate,
    kFalse,
    kValuePredicate,
    kInSubquery,
    kParenNull,
    kParenDefault,
    kRowList,
    kParenValue,
    kLinkName,
    kInsertColumns,
    kQueryAssignment,
};

// The rules that nest, whose outcome inside a trial parse is kept by rule and token (see
// RuleMemo).
enum class MemoRule : u8 {
    kValueExpression,
    kSearchCondition,
    kQueryExpression,
    kRowValueConstructor,
};

// The type codes that data types carry in their trees.
inline constexpr int kTypeBoolean = 2;
inline constexpr int kTypeByte = 3;
inline constexpr int kTypeShort = 4;
inline constexpr int kTypeUShort = 5;
inline constexpr int kTypeMedium = 6;
inline constexpr int kTypeUMedium = 7;
inline constexpr int kTypeLong = 8;
inline constexpr int kTypeULong = 9;
inline constexpr int kTypeLLong = 10;
inline constexpr int kTypeULLong = 11;
inline constexpr int kTypeFloat = 12;
inline constexpr int kTypeDouble = 13;
inline constexpr int kTypeDecimal = 15;
inline constexpr int kTypeDate = 16;
inline constexpr int kTypeTime = 17;
inline constexpr int kTypeDateTime = 18;
inline constexpr int kTypeString = 19;
inline constexpr int kTypeVarChar = 20;
inline constexpr int kTypeFixedBinary = 21;
inline constexpr int kTypeVarBinary = 22;
inline constexpr int kTypeBlob = 23;
inline constexpr int kTypeText = 24;
inline constexpr int kTypePicture = 25;
inline constexpr int kTypeObjectPtr = 30;

// Stands for an offset that was never taken, such as the action of an event without DO.
inline constexpr u32 kNoSpan = 0xFFFFFFFFu;

// How deep expressions, conditions and queries may nest. Deeper text is refused as a syntax
// error rather than left to exhaust the stack.
inline constexpr u32 kNestingLimit = 256;

// What the parser keeps for one text besides the token buffer: the outcome of every guess by
// kind and token, the outcome of the nesting rules inside trials, the current nesting depth and
// the end of the last token taken.
class ParserState {
public:
    // What RecallRule answers for a rule not yet tried at a token, and for one that failed.
    static constexpr u32 kRuleUnknown = 0xFFFFFFFFu;
    static constexpr u32 kRuleFailed = 0xFFFFFFFEu;

    void Reset() {
        mGuesses.clear();
        mRuleEnds.clear();
        mDepth = 0;
        mLastEnd = 0;
        mNextOrdinal = 0;
    }

    // The remembered outcome of `kind` at the token starting at `offset`: 1 fits, 0 not, -1 unknown.
    int Recall(GuessKind kind, u32 offset) const {
        auto found = mGuesses.find(Key(kind, offset));
        return found == mGuesses.end() ? -1 : found->second;
    }
    void Remember(GuessKind kind, u32 offset, bool fits) { mGuesses[Key(kind, offset)] = fits; }

    // Where `rule`, tried at the token numbered `ordinal`, ended: the number of the token behind
    // it, kRuleFailed or kRuleUnknown.
    u32 RecallRule(MemoRule rule, u32 ordinal) const {
        auto found = mRuleEnds.find(Key(rule, ordinal));
        return found == mRuleEnds.end() ? kRuleUnknown : found->second;
    }
    void RememberRule(MemoRule rule, u32 ordinal, u32 end) { mRuleEnds[Key(rule, ordinal)] = end; }

    u32 mDepth = 0;
    u32 mLastEnd = 0;
    // The number of the token behind the last one taken.
    u32 mNextOrdinal = 0;

private:
    template <class Kind>
    static u64 Key(Kind kind, u32 place) {
        return (static_cast<u64>(place) << 8) | static_cast<u8>(kind);
    }

    std::unordered_map<u64, bool> mGuesses;
    std::unordered_map<u64, u32> mRuleEnds;
};

// One level of nesting for the time of a rule; past the limit the text is refused at `next`,
// the rule's first token.
class NestingGuard {
public:
    NestingGuard(ParserState& state, const antlr::RefToken& next);
    ~NestingGuard() { --mState.mDepth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    ParserState& mState;
};

// Inside a trial parse, keeps the outcome of a nesting rule for the time of the rule, by rule
// and first token, and replays it when a later trial reaches the same rule at the same token:
// a failure is thrown again, a success moves the input to the token behind it. So each level
// of nested parentheses is tried once, not once for every level around it. Outside trials it
// does nothing: there the rule runs to build its tree.
class RuleMemo {
public:
    RuleMemo(ParserState& state, antlr::ParserSharedInputState& input, antlr::Parser& parser, MemoRule rule);
    ~RuleMemo();
    RuleMemo(const RuleMemo&) = delete;
    RuleMemo& operator=(const RuleMemo&) = delete;

    // Whether the outcome was known and the input now stands behind the rule's text; a known
    // failure throws the recognition error instead.
    bool Replayed();

private:
    ParserState& mState;
    antlr::Parser& mParser;
    MemoRule mRule;
    bool mActive;
    u32 mStart = 0;
    int mExceptions = 0;
};

}  // namespace kor::ksql
