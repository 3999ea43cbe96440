/*
 * Lists the SQL names of the date and time functions with their argument counts and the factory
 * that makes each node. A factory creates the node without arguments, and the caller adds those of
 * the call. Several names share a class, as day and dayofmonth do.
 */
#include "expressions/functions/dates/date_time_functions.h"

#include "expressions/functions/dates/clock_functions.h"
#include "expressions/functions/dates/date_arithmetic.h"
#include "expressions/functions/dates/date_name_functions.h"
#include "expressions/functions/dates/date_rounding.h"

namespace kor {

namespace {

using ERound = ENode_Func_DateRound::EMode;

}  // namespace

// The table is static, so the returned span stays valid after the call.
std::span<const BuiltinFunction> DateTimeFunctions() noexcept {
    // The counts stand beside the limits that a node sets in its own constructor: dateround and
    // datetrunc say 2 and 2 here, and so does `ENode_Func_DateRound`. A change to one has to be
    // made in the other too. Those two rows also share one class and differ only in the mode,
    // which `MakeFunctionNode` hands to the constructor. A row whose class needs no setting names
    // the class alone.
    static constexpr BuiltinFunction kTable[] = {
        {"second", 1, 1, &MakeFunctionNode<ENode_Func_Second>},
        {"minute", 1, 1, &MakeFunctionNode<ENode_Func_Minute>},
        {"hour", 1, 1, &MakeFunctionNode<ENode_Func_Hour>},
        {"time_to_sec", 1, 1, &MakeFunctionNode<ENode_Func_Time_To_Sek>},
        {"sec_to_time", 1, 1, &MakeFunctionNode<ENode_Func_Sec_To_Time>},
        {"dayofmonth", 1, 1, &MakeFunctionNode<ENode_Func_DayOfMonth>},
        {"day", 1, 1, &MakeFunctionNode<ENode_Func_DayOfMonth>},
        {"month", 1, 1, &MakeFunctionNode<ENode_Func_Month>},
        {"year", 1, 1, &MakeFunctionNode<ENode_Func_Year>},
        {"quarter", 1, 1, &MakeFunctionNode<ENode_Func_Quarter>},
        {"dayofweek", 1, 1, &MakeFunctionNode<ENode_Func_WeekDay>},
        {"weekday", 1, 1, &MakeFunctionNode<ENode_Func_WeekDay>},
        {"dayofyear", 1, 1, &MakeFunctionNode<ENode_Func_DayOfYear>},
        {"week", 1, 3, &MakeFunctionNode<ENode_Func_Week>},
        {"to_days", 1, 1, &MakeFunctionNode<ENode_Func_To_Days>},
        {"from_days", 1, 1, &MakeFunctionNode<ENode_Func_From_Days>},
        {"getdate", 1, 1, &MakeFunctionNode<ENode_Func_GetDate>},
        {"gettime", 1, 1, &MakeFunctionNode<ENode_Func_GetTime>},
        {"dayname", 1, 1, &MakeFunctionNode<ENode_Func_DayName>},
        {"monthname", 1, 1, &MakeFunctionNode<ENode_Func_MonthName>},
        {"datename", 2, 2, &MakeFunctionNode<ENode_Func_DateName>},
        {"datepart", 2, 2, &MakeFunctionNode<ENode_Func_DatePart>},
        {"dateadd", 3, 3, &MakeFunctionNode<ENode_Func_Period_Add>},
        {"datediff", 3, 3, &MakeFunctionNode<ENode_Func_Period_Diff>},
        {"now", 0, 0, &MakeFunctionNode<ENode_Func_Now>},
        {"curdate", 0, 0, &MakeFunctionNode<ENode_Func_CurrDate>},
        {"current_date", 0, 0, &MakeFunctionNode<ENode_Func_CurrDate>},
        {"curtime", 0, 0, &MakeFunctionNode<ENode_Func_CurrTime>},
        {"current_time", 0, 0, &MakeFunctionNode<ENode_Func_CurrTime>},
        {"dateround", 2, 2, &MakeFunctionNode<ENode_Func_DateRound, ERound::kRoundUp>},
        {"datetrunc", 2, 2, &MakeFunctionNode<ENode_Func_DateRound, ERound::kTruncate>},
    };
    return kTable;
}

}  // namespace kor
