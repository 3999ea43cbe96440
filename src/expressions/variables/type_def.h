#pragma once

#include "expressions/enode_base.h"

namespace kor {

// A declared data type in the trees of the SQL layer: the type of a column, a procedure
// parameter or a variable. The tree walker fills the members from a type clause once; the
// variables and the constants made for them read it. As an expression it reads as NULL.
class ENode_TypeDef final : public ENode {
public:
    ENode_TypeDef() noexcept : ENode(kNodeOther) {}

    // "Date Type:", then the type number and, one level deeper, whatever is set of the rest.
    void Dump(I_OStream& stream) override;

    VALUE_TYPE type = kTypeEmpty;
    String typeText;  // dumped when not empty
    // Characters of a string type; 32 bits, so that the field's own range check sees a
    // length that a narrower member would wrap.
    u32 length = 0;
    u16 precision = 0;
    u16 scale = 0;
    u32 timeZone = 0;
};

}  // namespace kor
