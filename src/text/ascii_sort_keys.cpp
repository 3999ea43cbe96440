/*
 * Builds the sort keys of short printable ASCII texts from tables learned from ICU's own keys.
 * Build learns the weights of single characters and compares a few whole keys with the collator's.
 * SortKey then joins the levels, and HasRuns learns the bytes of a run length when a text first
 * needs it. An atomic state for each length publishes its runs, so only the learning takes the
 * lock. The collator must stay alive and unchanged, since it is still asked after Build.
 */
#include "text/ascii_sort_keys.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace kor {

namespace {

constexpr u8 kLevelSeparator = 0x01;

// The three levels of a key as ICU wrote it; false for any other shape.
struct Levels {
    std::vector<u8> primary, secondary, tertiary;
};

std::vector<u8> IcuKey(const UCollator* collator, const std::u16string& text) {
    std::vector<u8> key(64 + 8 * text.size());
    const i32 size =
        ucol_getSortKey(collator, text.data(), static_cast<i32>(text.size()), key.data(), static_cast<i32>(key.size()));
    // ICU returns the size it needs even when the buffer is too small, so such a key is
    // incomplete; it becomes empty, which SplitLevels and Agrees both treat as a failure.
    key.resize(size > 0 && static_cast<size_t>(size) <= key.size() ? static_cast<size_t>(size) : 0);
    return key;
}

bool SplitLevels(const std::vector<u8>& key, Levels& levels) {
    if (key.empty() || key.back() != 0) return false;
    std::vector<u8>* level[] = {&levels.primary, &levels.secondary, &levels.tertiary};
    u32 at = 0;
    for (size_t i = 0; i + 1 < key.size(); ++i) {
        if (key[i] == kLevelSeparator) {
            if (++at == 3) return false;
            continue;
        }
        level[at]->push_back(key[i]);
    }
    // Exactly two separators must have been seen: 2A 01 05 01 05 00 splits into 2A, 05 and 05,
    // while a third separator is refused above.
    return at == 2;
}

}  // namespace

bool AsciiSortKeys::Learn(const UCollator* collator) {
    UErrorCode code = U_ZERO_ERROR;
    if (ucol_getAttribute(collator, UCOL_STRENGTH, &code) != UCOL_TERTIARY || U_FAILURE(code)) return false;
    Levels single[kCount];
    for (u32 i = 0; i < kCount; ++i)
        if (!SplitLevels(IcuKey(collator, std::u16string(1, static_cast<UChar>(kFirst + i))), single[i])) return false;
    // A plain character: one primary byte, and the secondary and tertiary levels of the first
    // letter, whose tertiary weight stands for the common one.
    const Levels& common = single[kPlain];
    if (common.primary.size() != 1 || common.tertiary.size() != 1) return false;
    const u8 commonTertiary = common.tertiary[0];
    for (u32 i = 0; i < kCount; ++i) {
        const Levels& l = single[i];
        // A skipped character keeps primary 0, which makes SortKey refuse texts that hold it. Its
        // secondary level must equal the plain one because SortKey writes that level from the
        // text's length alone.
        if (l.primary.size() != 1 || l.secondary != common.secondary || l.tertiary.size() != 1) continue;
        // Weights below the common one are left out: ICU ends a run of common weights differently
        // before a lighter weight than before a heavier one, and one table serves all runs before
        // an own weight.
        if (l.tertiary[0] != commonTertiary && l.tertiary[0] < commonTertiary) continue;
        mPrimary[i] = l.primary[0];
        mTertiary[i] = l.tertiary[0] == commonTertiary ? 0 : l.tertiary[0];
        if (mTertiary[i] != 0 && mOwn == kCount) mOwn = i;
    }
    mSource = collator;
    return true;
}

bool AsciiSortKeys::LearnRuns(i32 n) const {
    auto keep = [](const std::vector<u8>& bytes, Run& run) {
        if (bytes.size() > kRunRoom) return false;
        run.size = static_cast<u8>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), run.bytes);
        return true;
    };
    std::u16string text(static_cast<size_t>(n), static_cast<UChar>(kFirst + kPlain));
    Levels run;
    if (!SplitLevels(IcuKey(mSource, text), run) || run.primary != std::vector<u8>(size_t(n), mPrimary[kPlain]) ||
        !keep(run.secondary, mSecondary[n]) || !keep(run.tertiary, mTertiaryAtEnd[n]))
        return false;
    // Without a character of another tertiary weight every known one is plain, and no run
    // stands before one; nor after the longest run.
    if (mOwn == kCount || n == kMaxUnits) return true;
    // With the own character appended, the tertiary level is the run followed by that character's
    // byte. For n = 3 and 'A' the text is "aaaA"; taking off the last byte leaves the run of three
    // as it stands before an own weight.
    text.push_back(static_cast<UChar>(kFirst + mOwn));
    Levels before;
    if (!SplitLevels(IcuKey(mSource, text), before) || before.tertiary.empty() ||
        before.tertiary.back() != mTertiary[mOwn])
        return false;
    before.tertiary.pop_back();
    return keep(before.tertiary, mTertiaryBeforeOwn[n]);
}

bool AsciiSortKeys::HasRuns(i32 n) const {
    // The acquire pairs with the release store below, so a thread that sees kLearned also sees the
    // run bytes. The state is read again under the lock because another thread may have learned
    // this length meanwhile. A refusal is stored too, so the collator is asked once for each
    // length.
    u8 state = mRunState[n].load(std::memory_order_acquire);
    if (state == kUnknown) {
        const std::lock_guard<std::mutex> guard(mLearning);
        state = mRunState[n].load(std::memory_order_relaxed);
        if (state == kUnknown) {
            state = LearnRuns(n) ? kLearned : kRefused;
            mRunState[n].store(state, std::memory_order_release);
        }
    }
    return state == kLearned;
}

bool AsciiSortKeys::Agrees(const UCollator* collator, const std::u16string& text) const {
    u8 ours[4 * kMaxUnits + 64];
    const i32 size = SortKey(text.data(), static_cast<i32>(text.size()), ours, static_cast<i32>(sizeof ours));
    const std::vector<u8> theirs = IcuKey(collator, text);
    return size > 0 && static_cast<size_t>(size) == theirs.size() &&
           std::memcmp(ours, theirs.data(), theirs.size()) == 0;
}

bool AsciiSortKeys::MatchesCollator(const UCollator* collator) const {
    std::vector<UChar> known;
    for (u32 i = 0; i < kCount; ++i)
        if (mPrimary[i] != 0) known.push_back(static_cast<UChar>(kFirst + i));
    if (known.empty() || !Agrees(collator, std::u16string())) return false;
    for (UChar x : known)
        for (UChar y : known)
            if (!Agrees(collator, std::u16string{x, y})) return false;
    // Long runs of one weight beside single characters of another, and texts up to the
    // longest the tables take.
    std::mt19937 random(static_cast<u32>(known.size()));
    // The seed depends only on how many characters are known, so a failure can be repeated. Every
    // fourth text has 0 to 127 units, the others 0 to 23.
    for (int i = 0; i < 300; ++i) {
        std::u16string text;
        const size_t length = random() % (i % 4 == 0 ? kMaxUnits + 1 : 24);
        const UChar often = known[random() % known.size()];
        while (text.size() < length) text.push_back(random() % 3 != 0 ? often : known[random() % known.size()]);
        if (!Agrees(collator, text)) return false;
    }
    return true;
}

bool AsciiSortKeys::Build(const UCollator* collator) {
    if (collator == nullptr || mSource != nullptr || !Learn(collator)) return false;
    // A few short texts of both kinds of tertiary weight each time, of the characters known.
    auto known = [&](UChar c) { return mPrimary[c - kFirst] != 0; };
    // Agrees goes through SortKey, which needs the mSource that Learn has set; a mismatch clears
    // it again so that SortKey refuses every text.
    for (const std::u16string text : {u"", u"a", u"A", u"ab", u"aB", u"Ab", u"a b-c", u"Item 12", u"AAa", u"aaA~"})
        if (std::all_of(text.begin(), text.end(), known) && !Agrees(collator, text)) {
            mSource = nullptr;
            return false;
        }
    return true;
}

i32 AsciiSortKeys::SortKey(const UChar* text, i32 length, u8* out, i32 capacity) const {
    if (mSource == nullptr || length < 0 || length > kMaxUnits) return -1;
    for (i32 i = 0; i < length; ++i)
        if (text[i] < kFirst || text[i] > kLast || mPrimary[text[i] - kFirst] == 0) return -1;
    // The primary bytes, the secondary run, and at the tertiary level a byte or a run for each
    // character at most: the key never outgrows this room.
    u8 key[kMaxUnits * (kRunRoom + 2) + kRunRoom + 3];
    u32 at = 0;
    for (i32 i = 0; i < length; ++i) key[at++] = mPrimary[text[i] - kFirst];
    key[at++] = kLevelSeparator;
    if (length != 0 && !HasRuns(length)) return -1;
    const Run& secondary = mSecondary[length];
    std::memcpy(key + at, secondary.bytes, secondary.size);
    at += secondary.size;
    key[at++] = kLevelSeparator;
    // Common weights are counted until an own weight or the end shows which table applies. In
    // "aBcd", with only B having an own weight, this writes the run of one before B, B's byte,
    // then the run of two at the end.
    i32 commons = 0;
    for (i32 i = 0; i < length; ++i) {
        const u8 own = mTertiary[text[i] - kFirst];
        if (own == 0) {
            ++commons;
            continue;
        }
        if (commons != 0) {
            if (!HasRuns(commons)) return -1;
            const Run& run = mTertiaryBeforeOwn[commons];
            std::memcpy(key + at, run.bytes, run.size);
            at += run.size;
            commons = 0;
        }
        key[at++] = own;
    }
    if (commons != 0) {
        if (!HasRuns(commons)) return -1;
        const Run& run = mTertiaryAtEnd[commons];
        std::memcpy(key + at, run.bytes, run.size);
        at += run.size;
    }
    key[at++] = 0;
    // The key is copied whole or not at all; a result above `capacity` tells the caller the room
    // needed, with `out` left as it was.
    if (at <= static_cast<u32>(capacity)) std::memcpy(out, key, at);
    return static_cast<i32>(at);
}

}  // namespace kor
