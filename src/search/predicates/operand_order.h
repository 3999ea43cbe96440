#pragma once

#include <compare>
#include <optional>
#include <string_view>

#include "expressions/enode_base.h"
#include "kshared/values/dtformat.h"

namespace kor {

class Environment;

// How one side of a comparison is read. The way is chosen once, from the data kinds of both
// sides, so that each side is read as the kind it is compared with:
//
//   kSigned           get_LLong
//   kUnsigned         get_LLong taken as the 64 bits of an unsigned number (ULLong, OID)
//   kDateAsDateTime   a packed date, read as the date-time of its midnight
//   kTextAsDate       the text, read in the date format as a packed date (likewise for time
//   kTextAsTime       and date-time); a text that holds none is refused with 0x62507
//   kTextAsDateTime
//   kDouble           get_Double
//   kTextAsDouble     the number the text spells, as a real and as its whole part; a text that
//                     spells none is refused with 0x62507, never read as 0
//   kText             get_String, whole
enum class ESideRead : u8 {
    kSigned,
    kUnsigned,
    kDateAsDateTime,
    kTextAsDate,
    kTextAsTime,
    kTextAsDateTime,
    kDouble,
    kTextAsDouble,
    kText,
};
inline constexpr u32 kSideReadCount = 9;

// An integer as comparisons order it: unsigned values of 2^63 and above come after every
// signed value, and among themselves by their 64 bits.
struct IntegerKey {
    bool high = false;
    i64 bits = 0;
    friend auto operator<=>(const IntegerKey&, const IntegerKey&) = default;
};

// One side's value, read one way. `text` is filled only by kText.
struct SideValue {
    bool isNull = true;
    IntegerKey integer;
    double real = 0.0;
    String text;
};

// The comparison of two operands, decided once from their data kinds: which form the values
// take, how each side is read, and where texts take their order from. A stored text field
// brings its collator, the left one's of two; other texts compare by code points.
class OperandOrder {
public:
    OperandOrder() noexcept = default;
    // `environment`, when given, supplies the database's date format for texts read as dates;
    // otherwise the format of the date field on the other side, else the default format.
    OperandOrder(I_ENode& left, I_ENode& right, Environment* environment = nullptr);
    // The same, with the values taken in the form `type` whatever the kinds call for.
    OperandOrder(I_ENode& left, I_ENode& right, ECompareType type, Environment* environment);

    ECompareType get_CompareType() const noexcept { return mType; }
    ESideRead get_LeftRead() const noexcept { return mLeftRead; }
    ESideRead get_RightRead() const noexcept { return mRightRead; }
    const DTFormat& get_DTFormat() const noexcept { return mFormat; }
    // The operand (1 left, 2 right) whose collator orders texts; 0 for code-point order.
    u32 get_CollatorSide() const noexcept { return mCollatorSide; }
    bool IsSameAs(const OperandOrder& other) const noexcept;

    // How `left` stands against `right` on `recID`; none when either is NULL. The right side
    // is not read when the left is NULL, nor a text read as a number when the number it meets
    // is NULL. Unordered doubles (NaN) give `unordered`.
    std::optional<std::partial_ordering> Compare(I_ENode& left, I_ENode& right, RecID recID) const;

    // The pieces of `Compare`, for callers that read one side once and compare it many times.
    SideValue ReadLeft(I_ENode& left, RecID recID) const { return ReadSide(left, mLeftRead, recID, mFormat); }
    SideValue ReadRight(I_ENode& right, RecID recID) const { return ReadSide(right, mRightRead, recID, mFormat); }
    // Both values must be present; `left` and `right` are the operands they were read from,
    // for their collators.
    std::partial_ordering CompareValues(const SideValue& a, const SideValue& b, I_ENode& left, I_ENode& right) const;
    // Two numbers read by this order's ways, as doubles, or by their exact values where an
    // integer meets a real or a text.
    std::partial_ordering CompareNumbers(const IntegerKey& a, double x, const IntegerKey& b, double y) const {
        if (mExactSide == 0) return x <=> y;
        return mExactSide == 1 ? OrderExactly(a, mRightRead, b, y) : 0 <=> OrderExactly(b, mLeftRead, a, x);
    }
    // Whether an integer meets a real or a text, which compare with it by exact values.
    bool IsExact() const noexcept { return mExactSide != 0; }
    // The collator that orders texts, asked afresh of its operand; null for code points.
    I_Collator* CollatorOf(I_ENode& left, I_ENode& right) const;

    static SideValue ReadSide(I_ENode& node, ESideRead how, RecID recID, const DTFormat& format);
    // A side read as a number (every way but kText) into `integer` or `real`; false when it
    // is NULL or its text holds no date or time of the kind. A text read as a number that
    // spells none throws 0x62507.
    static bool ReadNumber(I_ENode& node, ESideRead how, RecID recID, const DTFormat& format, IntegerKey& integer,
                           double& real);

private:
    // The integer `integer` against the number read `how` into `whole` and `real`.
    static std::partial_ordering OrderExactly(const IntegerKey& integer, ESideRead how, const IntegerKey& whole,
                                              double real);

    ECompareType mType = kCompareNone;
    // The side (1 left, 2 right) read as an integer against a real or a text; 0 for none.
    u32 mExactSide = 0;
    ESideRead mLeftRead = ESideRead::kSigned;
    ESideRead mRightRead = ESideRead::kSigned;
    u32 mCollatorSide = 0;
    DTFormat mFormat;
};

// A stored text column read directly, through a link or from the row of a statement around a
// subquery: a text whose order is its field's.
bool IsStoredTextField(I_ENode& node);
// A column whose 64 bits are unsigned (ULLong, OID), read directly, through a link or from the
// row of a statement around a subquery; its `get_LLong` wraps at 2^63.
bool IsUnsigned64Column(I_ENode& node);
// Three-way order of two texts: by `collator` when given, else by code points, as `String`
// orders them.
std::weak_ordering CompareTexts(const UChar* a, i32 aLength, const UChar* b, i32 bLength, I_Collator* collator);
// The same for texts that end at their first zero unit, without a collator by code units.
std::weak_ordering CompareZeroEnded(const UChar* a, const UChar* b, I_Collator* collator);
// Whether two texts are equal as `left = right` finds them: by the collation of a stored text
// column on either side, the left one first, else by their code units.
bool SameTexts(std::u16string_view a, std::u16string_view b, I_ENode& left, I_ENode& right);

}  // namespace kor
