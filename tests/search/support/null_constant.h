#pragma once

#include "expressions/enode_base.h"
#include "kshared/values/value_factory.h"

namespace kor::test {

// A constant that holds NULL, as a parameter bound to NULL does.
class NullConstant final : public ENode {
public:
    explicit NullConstant(ENodeDataType kind = kDataInteger) : ENode(kNodeIntConst) { mDataType = kind; }
    bool IsConstant() override { return true; }
    smart_ptr<I_Value> MakeValue() override {
        smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong, kValueNullable);
        value->put_IsNull(true);
        return value;
    }
};

}  // namespace kor::test
