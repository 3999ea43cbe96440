#pragma once

#include <antlr/Token.hpp>
#include <antlr/TokenRefCount.hpp>

#include <unordered_map>

#include "kshared/base/types.h"

namespace kor::ksql {

// The guesses of the grammar: places where a trial parse decides between alternatives that
// begin alike.
enum class GuessKind : u8 {
    kRoutine,
    kSubquery,
    kRowPredicate,
    kFalse,
    kValuePredicate,
    kInSubquery,
    kParenNull,
    kParenDefault,
    kRowList,
    kParenValue,
    kTableStar,
    kLinkName,
    kInsertColumns,
    kQueryAssignment,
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
// kind and token, the current nesting depth and the end of the last token taken.
class ParserState {
public:
    void Reset() {
        mGuesses.clear();
        mDepth = 0;
        mLastEnd = 0;
    }

    // The remembered outcome of `kind` at the token starting at `offset`: 1 fits, 0 not, -1 unknown.
    int Recall(GuessKind kind, u32 offset) const {
        auto found = mGuesses.find(Key(kind, offset));
        return found == mGuesses.end() ? -1 : found->second;
    }
    void Remember(GuessKind kind, u32 offset, bool fits) { mGuesses[Key(kind, offset)] = fits; }

    u32 mDepth = 0;
    u32 mLastEnd = 0;

private:
    static u64 Key(GuessKind kind, u32 offset) { return (static_cast<u64>(offset) << 8) | static_cast<u8>(kind); }

    std::unordered_map<u64, bool> mGuesses;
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

}  // namespace kor::ksql
