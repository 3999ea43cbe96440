#include "sql/query/set_operations.h"

#include "search/join/set_operations.h"

namespace kor::ksql {

namespace {

constexpr u32 kRamRowLimit = 1000;

using SetRoutine = void (*)(smart_ptr<I_Table>, smart_ptr<I_Table>, smart_ptr<I_TableEx>);

SetRoutine RoutineOf(ESetOperator op, bool all) noexcept {
    switch (op) {
        case ESetOperator::kUnion:
            return all ? &SetUnionAll : &SetUnion;
        case ESetOperator::kExcept:
            return all ? &SetExceptAll : &SetExcept;
        case ESetOperator::kIntersect:
            break;
    }
    return all ? &SetIntersectAll : &SetIntersect;
}

}  // namespace

smart_ptr<I_TableEx> CombineQueryResults(I_DatabaseEx& database, ESetOperator op, bool all,
                                         const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right) {
    // The sum of the operands' rows, not the size of the answer, decides where it lives.
    const u64 rows = u64{left ? left->get_RecordCount() : 0} + (right ? right->get_RecordCount() : 0);
    smart_ptr<I_TableEx> result = database.CreateTableEx(
        String(), kTableDerived, rows > kRamRowLimit ? kStorageDefault : kStorageRAM, kTableStorageSeparate);
    RoutineOf(op, all)(left, right, result);
    return result;
}

}  // namespace kor::ksql
