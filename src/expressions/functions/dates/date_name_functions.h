#pragma once

#include <iterator>

#include "expressions/functions/dates/date_part_functions.h"

namespace kor {

// Texts whose result comes from an inner member built over the same first argument, which
// the inner node evaluates; the inner node is bound with this one and never prepared.
//
// The English name of the day of the week or of the month; neither the locale nor the format
// changes it. A number outside the names (a month 13 read from a text) gives NULL.
template <class Names>
class NameFunction final : public ENode_Func_DateTime {
public:
    NameFunction() noexcept : ENode_Func_DateTime(Names::kName, 1, 1, kDataString) {}
    explicit NameFunction(smart_ptr<I_ENode> argument)
        : ENode_Func_DateTime(std::move(argument), Names::kName, kDataString) {}

    void BindDTFormat(const DTFormat* format) override {
        ENode_Func_DateTime::BindDTFormat(format);
        mInner = smart_ptr<ENode_Func_DateTime>(new typename Names::Inner(get_Child(1)));
        mInner->BindDTFormat(format);
    }
    std::optional<String> get_String(RecID recID, i32 limit) override {
        UChar text[kNameRoom];
        const UChar* end = CopyString(recID, text, kNameRoom);
        if (mIsNull) return std::nullopt;
        return CutText(text, static_cast<i32>(end - text), limit);
    }
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override {
        const char* name = Name(recID);
        if (name == nullptr) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
        UChar text[kNameRoom];
        size_t length = 0;
        for (; name[length] != 0; ++length) text[length] = static_cast<UChar>(name[length]);
        return CopyTextToBuffer(text, length, buffer, capacity);
    }

protected:
    i64 Compute(RecID recID) override {
        Name(recID);
        return 0;
    }
    void CheckArguments() override { CheckDateArgument(1); }

private:
    static constexpr u32 kNameRoom = 16;  // "September" and "Wednesday" are the longest

    const char* Name(RecID recID) {
        EnsureBound();
        const i32 number = static_cast<i32>(mInner->get_LLong(recID));
        mIsNull = mInner->IsNull();
        if (mIsNull) return nullptr;
        if (number < 1 || number > static_cast<i32>(std::size(Names::kNames))) return NullResult<const char*>();
        return Names::kNames[number - 1];
    }

    smart_ptr<ENode_Func_DateTime> mInner;
};

// Which inner member gives a unit's part.
enum class EDatePartMode : u8 {
    kNames = 0,    // the day of the week and the month by name
    kNumbers = 1,  // every part as a number
};

// The member that gives `keyword`'s part of `argument`, built over it (shared, not copied),
// or null when the text names no unit.
smart_ptr<ENode_Func_DateTime> MakeDatePartNode(const String& keyword, smart_ptr<I_ENode> argument, EDatePartMode mode);

// The part a unit names, as text (datename) or as a number (datepart). The unit is a string
// literal, read when the node is prepared.
template <EDatePartMode Mode>
class UnitPartFunction final : public ENode_Func_DateTime {
public:
    static constexpr bool kNames = Mode == EDatePartMode::kNames;

    UnitPartFunction() noexcept
        : ENode_Func_DateTime(kNames ? "DateName" : "DatePart", 2, 2, kNames ? kDataString : kDataInteger) {}

    std::optional<String> get_String(RecID recID, i32 limit) override {
        if constexpr (!kNames) return ENode_Func_DateTime::get_String(recID, limit);
        if (!mInner) return NullResult<std::optional<String>>();
        std::optional<String> text = mInner->get_String(recID, limit);
        mIsNull = mInner->IsNull();
        if (mIsNull) return std::nullopt;
        return text;
    }
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override {
        if constexpr (!kNames) return ENode_Func_DateTime::CopyString(recID, buffer, capacity);
        if (!mInner) {
            mIsNull = true;
            return CopyTextToBuffer(nullptr, 0, buffer, capacity);
        }
        UChar* end = mInner->CopyString(recID, buffer, capacity);
        mIsNull = mInner->IsNull();
        return mIsNull ? buffer : end;
    }

protected:
    i64 Compute(RecID recID) override {
        // Without a unit the node was never prepared and has no part to give.
        if (!mInner) return NullResult<i64>();
        const i64 value = static_cast<i32>(mInner->get_LLong(recID));
        mIsNull = mInner->IsNull();
        return mIsNull ? 0 : value;
    }
    void CheckArguments() override;

private:
    smart_ptr<ENode_Func_DateTime> mInner;
};

namespace date_names {

struct Day {
    static constexpr const char* kName = "DayName";
    static constexpr const char* kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    using Inner = ENode_Func_WeekDay;
};
struct Month {
    static constexpr const char* kName = "MonthName";
    static constexpr const char* kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
    using Inner = ENode_Func_Month;
};

}  // namespace date_names

using ENode_Func_DayName = NameFunction<date_names::Day>;
using ENode_Func_MonthName = NameFunction<date_names::Month>;
using ENode_Func_DateName = UnitPartFunction<EDatePartMode::kNames>;
using ENode_Func_DatePart = UnitPartFunction<EDatePartMode::kNumbers>;

extern template class UnitPartFunction<EDatePartMode::kNames>;
extern template class UnitPartFunction<EDatePartMode::kNumbers>;

}  // namespace kor
