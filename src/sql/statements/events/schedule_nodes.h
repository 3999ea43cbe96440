#pragma once

#include "kor/enode.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

// The ON SCHEDULE clause of an event: AT a point in time, or EVERY so many units between a
// first and a last point in time. A schedule is never run: the event statement reads its five
// values and stores them. Points in time are packed date-times; each read evaluates anew.
class Node_Schedule : public SqlNode {
public:
    virtual u32 get_IntervalUnit() = 0;
    virtual u16 get_IntervalQuantity() = 0;
    virtual i64 get_ExecuteAt() = 0;
    virtual i64 get_Starts() = 0;
    virtual i64 get_Ends() = 0;
};

// AT time [+ INTERVAL n unit]: the interval is only recorded beside the time, never added.
class Node_ScheduleAtDef final : public Node_Schedule {
public:
    Node_ScheduleAtDef(smart_ptr<I_ENode> time, smart_ptr<I_ENode> interval);

    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;

    u32 get_IntervalUnit() override;
    u16 get_IntervalQuantity() override;
    i64 get_ExecuteAt() override { return mTime->get_LLong(0); }
    i64 get_Starts() override { return 0; }
    i64 get_Ends() override { return 0; }

private:
    smart_ptr<I_ENode> mTime;
    smart_ptr<I_ENode> mInterval;
};

// EVERY n unit [STARTS time] [ENDS time].
class Node_ScheduleEveryDef final : public Node_Schedule {
public:
    Node_ScheduleEveryDef(smart_ptr<I_ENode> interval, smart_ptr<I_ENode> starts, smart_ptr<I_ENode> ends);

    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;

    u32 get_IntervalUnit() override;
    u16 get_IntervalQuantity() override;
    i64 get_ExecuteAt() override { return 0; }
    i64 get_Starts() override { return mStarts ? mStarts->get_LLong(0) : 0; }
    i64 get_Ends() override { return mEnds ? mEnds->get_LLong(0) : 0; }

private:
    smart_ptr<I_ENode> mInterval;
    smart_ptr<I_ENode> mStarts;
    smart_ptr<I_ENode> mEnds;
};

smart_ptr<I_SqlNode> CreateScheduleAtDef(smart_ptr<I_ENode> time, smart_ptr<I_ENode> interval);
smart_ptr<I_SqlNode> CreateScheduleEveryDef(smart_ptr<I_ENode> interval, smart_ptr<I_ENode> starts,
                                            smart_ptr<I_ENode> ends);

}  // namespace kor::ksql
