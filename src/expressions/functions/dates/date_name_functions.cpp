#include "expressions/functions/dates/date_name_functions.h"

namespace kor {

namespace {

template <class Node>
smart_ptr<ENode_Func_DateTime> Over(smart_ptr<I_ENode> argument) {
    return smart_ptr<ENode_Func_DateTime>(new Node(std::move(argument)));
}

}  // namespace

smart_ptr<ENode_Func_DateTime> MakeDatePartNode(const String& keyword, smart_ptr<I_ENode> argument,
                                                EDatePartMode mode) {
    const std::optional<EDateUnit> unit = DateUnitFromKeyword(keyword);
    if (!unit) return nullptr;
    const bool names = mode == EDatePartMode::kNames;
    switch (*unit) {
        case EDateUnit::kSecond:
            return Over<ENode_Func_Second>(std::move(argument));
        case EDateUnit::kMinute:
            return Over<ENode_Func_Minute>(std::move(argument));
        case EDateUnit::kHour:
            return Over<ENode_Func_Hour>(std::move(argument));
        case EDateUnit::kDay:
            return Over<ENode_Func_DayOfMonth>(std::move(argument));
        case EDateUnit::kWeekday:
            return names ? Over<ENode_Func_DayName>(std::move(argument))
                         : Over<ENode_Func_WeekDay>(std::move(argument));
        case EDateUnit::kDayOfYear:
            return Over<ENode_Func_DayOfYear>(std::move(argument));
        case EDateUnit::kWeek:
            return Over<ENode_Func_Week>(std::move(argument));
        case EDateUnit::kQuarter:
            return Over<ENode_Func_Quarter>(std::move(argument));
        case EDateUnit::kMonth:
            return names ? Over<ENode_Func_MonthName>(std::move(argument))
                         : Over<ENode_Func_Month>(std::move(argument));
        case EDateUnit::kYear:
            return Over<ENode_Func_Year>(std::move(argument));
    }
    return nullptr;
}

template <EDatePartMode Mode>
void UnitPartFunction<Mode>::CheckArguments() {
    CheckDateArgument(1);
    if (Argument(2).get_NodeKind() != kNodeStringConst) ThrowWrongArgument(2);
    const std::optional<String> keyword = Argument(2).get_String(0, kNoLengthLimit);
    smart_ptr<ENode_Func_DateTime> inner = keyword ? MakeDatePartNode(*keyword, get_Child(1), Mode) : nullptr;
    if (!inner) ThrowWrongArgument(2);
    inner->BindDTFormat(&Format());
    mInner = std::move(inner);
}

template class UnitPartFunction<EDatePartMode::kNames>;
template class UnitPartFunction<EDatePartMode::kNumbers>;

}  // namespace kor
