/*
 * Walks ICU word boundaries over short UTF-16 texts and compares them with fixed offsets. An
 * iterator comes from CreateBreakIterator, takes its text as a begin and an end pointer through
 * SetText, and is walked with First, then Next, until -1. The last test looks at the reference
 * count and the interface queries instead.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "text/break_iterator_icu.h"
#include "text/locale_icu.h"

namespace kor {
namespace {

std::vector<i32> Boundaries(I_BreakIterator& iterator) {
    std::vector<i32> found;
    // The cap of 64 ends the loop even if -1 never comes, so a faulty iterator fails the
    // comparison instead of hanging the test.
    for (i32 at = iterator.First(); at != -1 && found.size() < 64; at = iterator.Next()) found.push_back(at);
    return found;
}

TEST(BreakIterator_ICU, StopsAtEachWordAndBetweenThem) {
    const Locale_ICU locale("en_US");
    const smart_ptr<I_BreakIterator> iterator = CreateBreakIterator(&locale);
    ASSERT_TRUE(iterator);

    const std::u16string_view first = u"Hello, world";
    iterator->SetText(first.data(), first.data() + first.size());
    // Both sides of the comma and the blank are boundaries: 5 ends "Hello", 6 the comma, 7 the
    // blank, 12 the text.
    EXPECT_EQ(Boundaries(*iterator), (std::vector<i32>{0, 5, 6, 7, 12}));
    EXPECT_EQ(iterator->Next(), -1);

    // A later text replaces the first; the end pointer limits it, not a terminator.
    const std::u16string_view second = u"ab cd ef";
    iterator->SetText(second.data(), second.data() + 5);
    EXPECT_EQ(Boundaries(*iterator), (std::vector<i32>{0, 2, 3, 5}));

    // An empty range still has the boundary 0, unlike an iterator without text, which answers -1.
    iterator->SetText(second.data(), second.data());
    EXPECT_EQ(Boundaries(*iterator), (std::vector<i32>{0}));
}

TEST(BreakIterator_ICU, AnswersNoBoundaryWithoutUsableText) {
    const smart_ptr<I_BreakIterator> iterator = CreateBreakIterator(nullptr);
    EXPECT_EQ(iterator->First(), -1);
    EXPECT_EQ(iterator->Next(), -1);

    const std::u16string_view text = u"word";
    iterator->SetText(text.data(), text.data() + text.size());
    ASSERT_EQ(iterator->First(), 0);
    // The reversed range must also drop "word", which answered 0 just before.
    iterator->SetText(text.data() + 4, text.data());  // end before begin
    EXPECT_EQ(iterator->First(), -1);
    EXPECT_EQ(iterator->Next(), -1);
}

TEST(BreakIterator_ICU, IsCountedAndAnswersItsInterface) {
    const smart_ptr<I_BreakIterator> iterator = CreateBreakIterator(nullptr);
    // The smart_ptr holds the one reference, so the two calls must balance.
    EXPECT_EQ(iterator->AddRef(), 2u);
    EXPECT_EQ(iterator->Release(), 1u);
    EXPECT_EQ(iterator->QueryInterface(251), static_cast<I_BreakIterator*>(iterator.get()));
    EXPECT_EQ(iterator->QueryInterface(I_Unknown::kIID), static_cast<I_Unknown*>(iterator.get()));
    EXPECT_EQ(iterator->QueryInterface(1004), nullptr);
}

}  // namespace
}  // namespace kor
