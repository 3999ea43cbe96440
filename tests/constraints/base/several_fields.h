#pragma once

#include "constraints/constraint_imp.h"

namespace kor::test {

// A constraint over a list of fields that checks nothing, of the kind a CHECK has.
class SeveralFields final : public Constraint_Imp_N {
public:
    using Constraint_Imp_N::Constraint_Imp_N;

    EConstraintKind get_Kind() const override { return mKind; }
    void CheckInsert() override {}
    void CheckUpdate(RecID) override {}
    void CheckUpdateOfSet(const smart_ptr<Set>&) override {}
    void CheckDeletion(RecID) override {}
    void Enforce() override {}
    void OnRemove() override {}

    EConstraintKind mKind = kConstraintCheck;

private:
    ~SeveralFields() override = default;
};

}  // namespace kor::test
