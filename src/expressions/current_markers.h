#pragma once

#include "expressions/constants.h"
#include "expressions/functions/dates/clock_functions.h"

namespace kor {

// CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP: constants of the date, time and date-time
// kinds that answer every getter as curdate, curtime and now do, reading the clock at each
// evaluation. Preparing one binds its clock to the database's format, which its text uses.
template <class Clock>
class CurrentMarker final : public ENode_Const {
public:
    CurrentMarker() : ENode_Const(kNodeOther), mClock(make_counted<Clock>()) {
        mDataType = mClock->get_DataType();
        mLengthState = kLengthFixed;
        mMaxLength = mClock->get_MaxLength(0);
    }

    i32 get_Long(RecID recID) override { return Take(mClock->get_Long(recID)); }
    i64 get_LLong(RecID recID) override { return Take(mClock->get_LLong(recID)); }
    double get_Double(RecID recID) override { return Take(mClock->get_Double(recID)); }
    std::optional<String> get_String(RecID recID, i32 limit) override { return Take(mClock->get_String(recID, limit)); }
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override {
        return Take(mClock->CopyString(recID, buffer, capacity));
    }
    u32 ComputeMaxLength(RecID recID) override { return mClock->get_MaxLength(recID); }
    smart_ptr<I_ENode> Prepare(Environment* environment) override {
        mClock->Prepare(environment);
        return nullptr;
    }
    smart_ptr<I_Value> MakeValue() override { return mClock->MakeValue(); }
    // CURRENT_TIMESTAMP dumps as the date marker, as EXPLAIN output has always shown it.
    void DumpValue(I_OStream& stream) override {
        DumpLine(stream, mDataType == kDataTime ? "CurrentTime" : "Current_Date");
    }

private:
    template <class T>
    T Take(T value) {
        mIsNull = mClock->IsNull();
        return value;
    }

    const smart_ptr<Clock> mClock;
};

using ENode_Current_Date = CurrentMarker<ENode_Func_CurrDate>;
using ENode_Current_Time = CurrentMarker<ENode_Func_CurrTime>;
using ENode_Current_TimeStamp = CurrentMarker<ENode_Func_Now>;

extern template class CurrentMarker<ENode_Func_CurrDate>;
extern template class CurrentMarker<ENode_Func_CurrTime>;
extern template class CurrentMarker<ENode_Func_Now>;

}  // namespace kor
