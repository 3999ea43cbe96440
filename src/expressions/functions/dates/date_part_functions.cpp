#include "expressions/functions/dates/date_part_functions.h"

namespace kor {

void ENode_Func_Week::CheckArguments() {
    CheckDateArgument(1);
    // The modes are read as numbers; a NULL there counts as its 0.
    if (get_ArgumentCount() >= 2) {
        const i32 firstDay = Argument(2).get_Long(0);
        if (firstDay < 0 || firstDay > 6) ThrowWrongArgumentValue(firstDay);
        mCalendar.put_FirstDayOfWeek(firstDay + 1);
    }
    // A week has 1 to 7 days; the calendar would take any other count as the nearest of them.
    if (get_ArgumentCount() >= 3) {
        const i32 days = Argument(3).get_Long(0);
        if (days < 1 || days > 7) ThrowWrongArgumentValue(days);
        mCalendar.put_MinimalDaysInFirstWeek(days);
    }
}

}  // namespace kor
