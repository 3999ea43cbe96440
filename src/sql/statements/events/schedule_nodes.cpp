/*
 * Builds the tree nodes for the two schedule clauses of an event and lets them answer for their
 * unit, quantity and points in time. The create functions take over the parsed expressions, Check
 * prepares those expressions against the environment, and the getters then read the interval node.
 * A part that was not written stays a null pointer, which the helpers here pass over.
 */
#include "sql/statements/events/schedule_nodes.h"

#include "expressions/date_constants.h"
#include "kshared/io/stream.h"
#include "sql/core/sql_environment.h"

namespace kor::ksql {

namespace {

// Gives nullptr both for an absent interval and for an expression of another kind, so the getters
// need only one test. The pointer is borrowed and lives no longer than the node.
const ENode_TimeInterval* AsInterval(const smart_ptr<I_ENode>& node) {
    return dynamic_cast<const ENode_TimeInterval*>(node.get());
}

void PrepareIn(const smart_ptr<I_ENode>& node, SqlEnvironment* env) {
    if (node) node->Prepare(env);
}

void DumpChild(I_OStream& stream, const smart_ptr<I_ENode>& node) {
    if (node) DumpNodeAndRelease(stream, query_interface<I_Node>(node.get()));
}

}  // namespace

// The interval may be null, but the time may not: get_ExecuteAt reads it without a test.
Node_ScheduleAtDef::Node_ScheduleAtDef(smart_ptr<I_ENode> time, smart_ptr<I_ENode> interval)
    : mTime(std::move(time)), mInterval(std::move(interval)) {}

void Node_ScheduleAtDef::Check(SqlEnvironment* env) {
    PrepareIn(mTime, env);
    PrepareIn(mInterval, env);
}

// Unit codes start at 1, so 0 means that there is no interval. INTERVAL 3 HOUR gives unit 5 here
// and quantity 3 below.
u32 Node_ScheduleAtDef::get_IntervalUnit() {
    const ENode_TimeInterval* interval = AsInterval(mInterval);
    return interval != nullptr ? static_cast<u32>(interval->get_TimeType()) : 0;
}

u16 Node_ScheduleAtDef::get_IntervalQuantity() {
    const ENode_TimeInterval* interval = AsInterval(mInterval);
    return interval != nullptr ? interval->get_Count() : 0;
}

void Node_ScheduleAtDef::Dump(I_OStream& stream) {
    DumpLine(stream, "ScheduleAtDef");
    DumpIndentGuard indent(stream);
    DumpChild(stream, mTime);
    DumpChild(stream, mInterval);
}

Node_ScheduleEveryDef::Node_ScheduleEveryDef(smart_ptr<I_ENode> interval, smart_ptr<I_ENode> starts,
                                             smart_ptr<I_ENode> ends)
    : mInterval(std::move(interval)), mStarts(std::move(starts)), mEnds(std::move(ends)) {}

void Node_ScheduleEveryDef::Check(SqlEnvironment* env) {
    PrepareIn(mInterval, env);
    PrepareIn(mStarts, env);
    PrepareIn(mEnds, env);
}

u32 Node_ScheduleEveryDef::get_IntervalUnit() {
    const ENode_TimeInterval* interval = AsInterval(mInterval);
    return interval != nullptr ? static_cast<u32>(interval->get_TimeType()) : 0;
}

u16 Node_ScheduleEveryDef::get_IntervalQuantity() {
    const ENode_TimeInterval* interval = AsInterval(mInterval);
    return interval != nullptr ? interval->get_Count() : 0;
}

void Node_ScheduleEveryDef::Dump(I_OStream& stream) {
    DumpLine(stream, "ScheduleEveryDef");
    DumpIndentGuard indent(stream);
    DumpChild(stream, mInterval);
    // An absent STARTS or ENDS prints nothing, not even a placeholder.
    DumpChild(stream, mStarts);
    DumpChild(stream, mEnds);
}

smart_ptr<I_SqlNode> CreateScheduleAtDef(smart_ptr<I_ENode> time, smart_ptr<I_ENode> interval) {
    return smart_ptr<I_SqlNode>(new Node_ScheduleAtDef(std::move(time), std::move(interval)));
}

smart_ptr<I_SqlNode> CreateScheduleEveryDef(smart_ptr<I_ENode> interval, smart_ptr<I_ENode> starts,
                                            smart_ptr<I_ENode> ends) {
    return smart_ptr<I_SqlNode>(new Node_ScheduleEveryDef(std::move(interval), std::move(starts), std::move(ends)));
}

}  // namespace kor::ksql
