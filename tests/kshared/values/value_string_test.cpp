/*
 * Drives the string and Text values of the library through writing, reading back, conversion,
 * comparison and index images. Much of it turns on the slot, the run of bytes behind a string
 * value, which holds the text followed by zeros. The long random test keeps a plain byte vector
 * beside the value and applies the same change to both, so that a difference shows at which step
 * they parted. The comparison and index tests take their letter-case rule from a small collator,
 * which reaches a value through a settings object given when the value is created.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <random>
#include <vector>

#include "kshared/base/utf8.h"
#include "kshared/values/value_factory.h"
#include "kshared/values/value_numeric.h"
#include "kshared/values/value_string.h"
#include "kshared/values/value_test_support.h"

namespace kor {
namespace {

using test::PutText;
using test::Text;

// Orders texts ignoring ASCII letter case, so that collated and exact comparisons differ.
class CaseBlindCollator final : public I_Collator {
public:
    i32 GetAttribute(i32, TextStatus&) const override { return 0; }
    void SetAttribute(i32, i32, TextStatus&) override {}
    // Walks the folded units up to the shorter length and lets the length decide after that:
    // "Apple" against "aPPLE" gives 0, while "Apple" against "apple2" agrees for five units and
    // gives -1.
    i32 Compare(const UChar* a, i32 la, const UChar* b, i32 lb, TextStatus&) const override {
        for (i32 i = 0; i < la && i < lb; ++i) {
            const UChar x = Fold(a[i]), y = Fold(b[i]);
            if (x != y) return x < y ? -1 : 1;
        }
        return (la > lb) - (la < lb);
    }
    const UChar* Find(const UChar*, i32, const UChar*, i32, TextStatus&) const override { return nullptr; }
    bool IsEqual(const I_Collator* other) const override { return other == this; }
    void* get_Handle() const override { return nullptr; }

private:
    // Only a to z move, by 32, the distance to their capitals; other units, such as é, are
    // compared as they stand.
    static UChar Fold(UChar c) { return c >= u'a' && c <= u'z' ? static_cast<UChar>(c - 32) : c; }
};

// Locale settings that answer only a collator.
class Settings final : public Unknown_Imp<I_Localizable> {
public:
    smart_ptr<I_Localizable> get_Parent() const override { return nullptr; }
    void put_Parent(I_Localizable*, bool) override {}
    const char* get_LocaleName() const override { return "en_US"; }
    void put_LocaleName(const String&) override {}
    void put_LocaleName(const char*) override {}
    i32 get_CollationAttribute(i32) const override { return -1; }
    void put_CollationAttribute(i32, i32) override {}
    const String& get_IOEncoding() const override { return mNone; }
    void put_IOEncoding(const String&) override {}
    void put_IOEncoding(const char*) override {}
    const String& get_StorageEncoding() const override { return mNone; }
    void put_StorageEncoding(const String&) override {}
    void put_StorageEncoding(const char*) override {}
    bool get_HasOwnSettings() const override { return true; }
    bool get_HasOwnLocale() const override { return true; }
    bool get_HasOwnCollationAttributes() const override { return false; }
    bool get_IsCollationAttributeOwn(i32) const override { return false; }
    bool get_HasOwnStorageEncoding() const override { return false; }
    bool get_HasOwnIOEncoding() const override { return false; }
    bool get_IsByteSwapped() const override { return false; }
    I_Locale* get_Locale() const override { return nullptr; }
    // Points into this object, so the pointer is good only as long as the Settings lives; the
    // tests hold it in a smart pointer for their whole length.
    I_Collator* get_Collator() const override { return &mCollator; }
    I_Converter* get_StorageConverter() const override { return nullptr; }
    I_Converter* get_IOConverter() const override { return nullptr; }
    UChar* ConvertToUnicode(const char*, i32, UChar* d, i32, I_Converter*) const override { return d; }
    char* ConvertFromUnicode(const UChar*, i32, char* d, i32, I_Converter*) const override { return d; }
    void AddChild(I_Localizable*) override {}
    void RemoveChild(I_Localizable*) override {}

private:
    // Mutable because the const getter hands out a pointer through which the collator may be
    // changed.
    mutable CaseBlindCollator mCollator;
    String mNone;
};

TEST(ValueString, CutsAtItsMaximumAndZeroesTheRestOfItsSlot) {
    smart_ptr<Value_string> v = CreateValue_String(kValueFlagsNone, 4);
    // Sizes are in bytes: four units of two bytes and a two-byte terminator make 10.
    EXPECT_EQ(v->get_StorageSize(), 10u);
    EXPECT_EQ(v->get_Allocated(), 10u);
    PutText(*v, "abcdef");
    EXPECT_EQ(Text(*v), "abcd");
    PutText(*v, "x");
    EXPECT_EQ(v->get_Length(), 1u);
    const u8 slot[10] = {'x', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(v->begin(), slot, 10), 0) << "no bytes of the longer text stay behind";
    // The room is set in bytes with the terminator included, so 14 bytes give (14 - 2) / 2 = 6
    // characters.
    v->put_Allocated(2 * 6 + 2);
    EXPECT_EQ(v->get_MaxChars(), 6u);
    PutText(*v, "abcdefgh");
    EXPECT_EQ(Text(*v), "abcdef");

    // A slot filled from a file finds its end.
    std::memcpy(v->begin(), u"hi\0zz", 10);
    // The copy went round the value's own setters, so the value has to be told to look for its
    // length again. The first zero unit ends the text, and the two z units behind it do not count.
    v->LocateEnd();
    EXPECT_EQ(Text(*v), "hi");
    // Asking for a VarChar yields a value that reports itself as a String.
    EXPECT_EQ(internal::CreateValue(kTypeVarChar, kValueFlagsNone, 3)->get_Type(), kTypeString);
}

// The slot of a value, after any mix of writes, holds what a slot zeroed whole at each write
// would hold: the text, then zeros, whichever road wrote it. A value is paid for as it is
// written, so this holds the lazy zeroing to the simple rule.
TEST(ValueString, KeepsItsSlotAsAWholeZeroingWouldLeaveIt) {
    for (const bool singleByte : {false, true}) {
        // Fixed seeds give the same sequence of steps on each run, so a failing step can be
        // reached again by its number.
        std::mt19937 random(singleByte ? 7 : 5);
        smart_ptr<Value_string> value = CreateValue_String(kValueNullable, 24, nullptr, singleByte);
        std::vector<u8> model(value->get_Allocated(), 0);
        // Asked anew at each call, because a step may enlarge the slot or put another value in the
        // variable.
        const auto room = [&] { return value->get_Allocated(); };
        // Copies out the whole slot, with terminator and unused room. The const reference makes
        // sure that looking at the slot uses a `begin()` that a const value allows.
        const auto slot = [&] {
            const Value_string& read = *value;
            return std::vector<u8>(read.begin(), read.begin() + room());
        };
        for (int step = 0; step < 2000; ++step) {
            SCOPED_TRACE("step " + std::to_string(step) + (singleByte ? ", single-byte" : ""));
            const u32 max = value->get_MaxChars();
            switch (random() % 6) {
                case 0: {  // a text, cut at the room
                    // Up to seven characters more than fit, so that both whole and cut texts
                    // occur: with room for 24, n runs from 0 to 31.
                    const u32 n = random() % (max + 8);
                    std::u16string text(n, u'a');
                    for (char16_t& unit : text) unit = static_cast<char16_t>(u'a' + random() % 26);
                    value->put_String(text.data(), text.data() + n);
                    std::fill(model.begin(), model.end(), u8{0});
                    const u32 kept = std::min(n, max);
                    for (u32 i = 0; i < kept; ++i) {
                        // The letters are plain ASCII, so a single-byte slot holds them unchanged;
                        // otherwise unit i takes two bytes from byte 2 * i on.
                        if (singleByte)
                            model[i] = static_cast<u8>(text[i]);
                        else
                            std::memcpy(&model[2 * i], &text[i], 2);
                    }
                    break;
                }
                case 1: {  // bytes written straight into the slot, as a file read does
                    // At most room - 2 bytes, which leaves the terminator alone even where it is
                    // two bytes wide. Bytes past n keep their old content in slot and model alike,
                    // so 4 bytes written over a text of 10 bytes leave a text of 10 bytes.
                    const u32 n = random() % (room() - 1);
                    u8* bytes = value->begin();
                    for (u32 i = 0; i < n; ++i) bytes[i] = model[i] = static_cast<u8>('a' + random() % 26);
                    value->LocateEnd();
                    break;
                }
                case 2:
                    value->put_IsNull(true);
                    std::fill(model.begin(), model.end(), u8{0});
                    break;
                case 3: {  // a copy goes on in its place
                    // The assignment below lets go of the old value, and the clone, with its text
                    // or its NULL, has to match the model from here on. The cast relies on a
                    // string value cloning to a string value.
                    smart_ptr<I_Value> copy = value->Clone(true);
                    value = smart_ptr<Value_string>(static_cast<Value_string*>(copy.get()));
                    break;
                }
                case 4: {  // a larger room keeps the text
                    // Grows by 2 to 8 bytes in steps of two, which keeps a UTF-16 slot at whole
                    // units.
                    const u32 bytes = room() + 2 * (1 + random() % 4);
                    value->put_Allocated(bytes);
                    model.resize(room(), 0);
                    std::fill(model.begin() + value->get_ByteLength(), model.end(), u8{0});
                    break;
                }
                default: {  // the text of an index image
                    u8 image[256] = {};
                    // Kept within the room and, for UTF-16, rounded down to whole units: 7 becomes
                    // 6. It stays below 40, so it fits the one length byte.
                    const u32 n = std::min<u32>(random() % 40, singleByte ? max : 2 * max) & (singleByte ? ~0u : ~1u);
                    image[0] = static_cast<u8>(n);
                    for (u32 i = 1; i <= n; ++i) image[i] = static_cast<u8>('a' + random() % 26);
                    value->CopyFromIndex(image, false);
                    std::fill(model.begin(), model.end(), u8{0});
                    std::memcpy(model.data(), image + 1, n);
                    break;
                }
            }
            // Compares the slot to its last byte and ends the test at the first step that differs,
            // since later steps would only carry the difference on.
            ASSERT_EQ(slot(), model);
        }
    }
}

// The pages of this process in memory.
long ResidentPages() {
    // Takes the second number of statm, the resident pages. If the file cannot be opened or parsed
    // the result is 0, not a test failure.
    long size = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident;
}

// A value whose room is far larger than its text, as the column of a text function whose result
// may be long, takes memory for what it holds: making, filling, copying and emptying it touches
// no page of the rest of its room.
TEST(ValueString, ARoomIsPaidForAsItIsWritten) {
    constexpr u32 kRoom = 100'000'000;  // 200 MB of UTF-16
    // Read before the first value is made, so that the slots of both the value and its clone count
    // as growth.
    const long before = ResidentPages();
    smart_ptr<Value_string> value = CreateValue_String(kValueNullable, kRoom);
    PutText(*value, "abc");
    const smart_ptr<I_Value> copy = value->Clone(true);
    value->put_IsNull(true);
    PutText(*value, "de");
    EXPECT_EQ(Text(*copy), "abc");
    EXPECT_EQ(Text(*value), "de");
    // Pages are counted as 4096 bytes each. Writing through even one whole room would make about
    // 200 MB resident, far above the limit of 64 MB, which leaves slack for what else the process
    // touches in between.
    const long touched = (ResidentPages() - before) * 4096;
    EXPECT_LT(touched, 64L << 20) << "bytes made resident";
}

TEST(ValueString, TextsOfAnyLengthAndAlphabetReadBack) {
    smart_ptr<Value_text_null> text = CreateValue_Text(kValueNullable);
    EXPECT_EQ(text->get_Type(), kTypeText);
    EXPECT_EQ(text->get_Category(), kCategoryString);
    const std::string long_(5000, 'q');
    PutText(*text, long_);
    EXPECT_EQ(Text(*text), long_) << "a Text value grows";
    // Covers the empty text and UTF-8 sequences of one to four bytes; the last sample needs a
    // surrogate pair, two units for one character.
    for (const char* sample : {"", "héllo wörld", "Ελληνικά", "日本語", "a\xF0\x9F\x98\x80z"}) {
        smart_ptr<I_Value> s = internal::CreateValue(kTypeString, kValueFlagsNone, 32);
        PutText(*s, sample);
        EXPECT_EQ(Text(*s), sample);
        EXPECT_EQ(s->get_String().toUTF8(), sample);
    }
    smart_ptr<I_Value> number = internal::CreateValue(kTypeString, kValueFlagsNone, 32);
    // Written as a subtraction because 9223372036854775808 alone does not fit a signed 64-bit
    // literal.
    number->put_LLong(-9223372036854775807 - 1);
    EXPECT_EQ(Text(*number), "-9223372036854775808");
    EXPECT_EQ(number->get_LLong(), -9223372036854775807 - 1);
    smart_ptr<I_Value> date = ConvertValue(*number, kTypeString);
    PutText(*date, "2007-03-15");
    EXPECT_EQ(ConvertValue(*date, kTypeDate)->get_Long(), DateEncoded(2007, 3, 15));
    EXPECT_EQ(Text(*ConvertValue(Value_double(0.1), kTypeVarChar)), "0.1");
    // A converted search text is never cut.
    EXPECT_EQ(Text(*ConvertValue(*text, kTypeString)), long_);
}

// Texts short and long, cut inside a sequence or ill-formed, arrive as the UTF-16 units that
// the conversion of the whole text gives.
TEST(ValueString, TakesUtf8TextsOfEveryLengthAsTheirUtf16Units) {
    std::string pattern;
    while (pattern.size() < 400) pattern += "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\xFFz";
    // The pattern repeats every 12 bytes, so the cuts fall at different places in it: 2 splits the
    // two-byte sequence, 127 to 129 leave one, two and three bytes of the four-byte one, 130
    // completes it, and 131 ends on the invalid byte 0xFF.
    for (const size_t length : {0, 1, 2, 127, 128, 129, 130, 131, 400}) {
        SCOPED_TRACE(length);
        const std::string_view text(pattern.data(), length);
        smart_ptr<Value_text_null> value = CreateValue_Text(kValueNullable);
        PutText(*value, text);
        const std::u16string expected = Utf8ToUtf16(text);
        std::u16string stored(value->get_StringLength() + 1, u'\0');
        // The returned pointer marks the end of the text, so the view below leaves out the extra
        // unit that the buffer has for a terminator.
        const UChar* end = value->get_String(stored.data(), static_cast<i32>(stored.size()));
        EXPECT_EQ(std::u16string_view(stored.data(), size_t(end - stored.data())), expected);
    }
}

TEST(ValueString, ComparesCollatedByItsSettingsAndExactlyByUnits) {
    smart_ptr<Settings> settings = make_counted<Settings>();
    smart_ptr<Value_string> field = CreateValue_String(kValueNullable, 10, settings.get());
    smart_ptr<Value_string> constant = CreateValue_String(kValueFlagsNone, 10);
    PutText(*field, "Apple");
    PutText(*constant, "aPPLE");
    EXPECT_EQ(field->Compare(*constant, kCompareCollated), 0);
    EXPECT_EQ(constant->Compare(*field, kCompareCollated), 0) << "a constant takes the other side's collator";
    // Exact comparison goes by the units, so letter case counts even where a collator is at hand.
    EXPECT_NE(field->Compare(*constant, kCompareExact), 0);
    PutText(*constant, "apple2");
    EXPECT_LT(field->Compare(*constant), 0);

    smart_ptr<I_Value> empty = field->Clone(false);
    EXPECT_TRUE(empty->get_IsNull()) << "a nullable clone without data is NULL";
    smart_ptr<I_Value> blank = CreateValue_String(kValueFlagsNone, 10);
    for (COMPARE_TYPE mode : {kCompareCollated, kCompareExact}) {
        EXPECT_NE(empty->Compare(*blank, mode), 0) << "NULL differs from the empty text";
        // Two NULLs are equal in both modes, though neither equals the empty text.
        EXPECT_EQ(empty->Compare(*field->Clone(false), mode), 0);
    }
    smart_ptr<I_Value> text = CreateValue_Text(kValueNullable);
    PutText(*text, "APPLE");
    // A result of 0 for texts that differ in case shows that the mode left out is the collated
    // one, and that a String and a Text value can be compared with each other.
    EXPECT_EQ(field->Compare(*text), 0);
}

TEST(ValueString, IndexImagesHoldALengthByteAndTheText) {
    smart_ptr<Settings> settings = make_counted<Settings>();
    smart_ptr<Value_string> key = CreateValue_String(kValueFlagsNone, 200, settings.get());
    PutText(*key, "Ab");
    u8 image[256];
    key->CopyToIndex(image, false);
    // Two units of two bytes; the length byte in front is not counted.
    EXPECT_EQ(key->get_ByteLengthForIndex(), 4u);
    const u8 expected[] = {4, 'A', 0, 'b', 0};
    EXPECT_EQ(std::memcmp(image, expected, 5), 0);

    u8 longer[256];
    PutText(*key, "aBcd");
    key->CopyToIndex(longer, false);
    // The value now holds "ab" while the images keep "Ab" and "aBcd", so what follows compares the
    // value with bytes stored earlier.
    PutText(*key, "ab");
    EXPECT_EQ(key->CompareToIndexValue(image, 0, false), 0) << "collated";
    EXPECT_LT(key->CompareToIndexValue(longer, 0, false), 0);
    // The 2 limits the comparison to two characters of the stored text; with 0 above, the whole of
    // it counted and "ab" came first as the shorter one.
    EXPECT_EQ(key->CompareToIndexValue(longer, 2, false), 0) << "a prefix of two characters";
    EXPECT_LT(key->CompareIndexValues(image, longer, false), 0);

    key->CopyFromIndex(longer, false);
    EXPECT_EQ(Text(*key), "aBcd");
    PutText(*key, std::string(200, 'z'));
    // 200 characters would take 400 bytes, but a length byte reaches only 255, and half a unit is
    // not stored: 127 * 2 = 254.
    EXPECT_EQ(key->get_ByteLengthForIndex(), 254u) << "127 whole units";

    smart_ptr<Value_string> bytes = CreateValue_String(kValueFlagsNone, 8, nullptr, true);
    // Eight characters of one byte and a one-byte terminator.
    EXPECT_EQ(bytes->get_Allocated(), 9u);
    PutText(*bytes, "abc");
    EXPECT_EQ(bytes->get_ByteLength(), 3u);
    EXPECT_EQ(std::memcmp(bytes->begin(), "abc\0", 4), 0);
    EXPECT_EQ(Text(*bytes), "abc");
    bytes->CopyToIndex(image, false);
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, a, b and c would become part of the number.
    EXPECT_EQ(std::memcmp(image,
                          "\x03"
                          "abc",
                          4),
              0);
}

}  // namespace
}  // namespace kor
