#pragma once

#include <string>

#include "expressions/enode_base.h"

namespace kor {

class Environment;
class Name_List;

// How a procedure parameter passes its value; declared and user variables are in-out.
enum EParameterMode : u32 {
    kModeNone = 0,
    kModeIn = 1,
    kModeOut = 2,
    kModeInOut = 3,
};

// A named variable or procedure parameter with its declared type (an `ENode_TypeDef`, none
// for user variables). It owns the node that holds its current value, made by `Prepare`:
// an IN parameter keeps a constant of its declared type, every other one an
// `ENode_Indirect`. Expressions read the variable through that value node; the definition
// itself reads as NULL.
class ENode_ParameterDef final : public ENode {
public:
    // The tree walker's form: the name as UTF-8 text.
    ENode_ParameterDef(const std::string& name, smart_ptr<I_ENode> declared, EParameterMode mode);
    ENode_ParameterDef(const String& name, smart_ptr<I_ENode> declared, EParameterMode mode);

    const String& get_Name() const noexcept { return mName; }
    EParameterMode get_Mode() const noexcept { return mMode; }
    // The declared type, an `ENode_TypeDef`; none for user variables.
    const smart_ptr<I_ENode>& get_Declared() const noexcept { return mDeclared; }
    // Empty before the first `Prepare`.
    smart_ptr<I_ENode> get_Value() const { return mValue; }

    // Hands the source to the value node, which keeps a copy of its result. Before any
    // `Prepare` the value node is made first, as `Prepare` makes it.
    void AssignValue(smart_ptr<I_ENode> source) override;
    // Makes a fresh value node and answers no replacement. A declared type that has no
    // constant (binary, BLOB, picture) is refused with `xFeatureError`.
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

    void Dump(I_OStream& stream) override;

private:
    void MakeValueNode();

    String mName;
    smart_ptr<I_ENode> mDeclared;
    EParameterMode mMode;
    smart_ptr<I_ENode> mValue;
};

// The node an expression reads for the variable or parameter `name` in `environment`: a name
// that begins with "@" is the user variable of that name (made on first mention); any other
// is the value node of the first parameter of that name in the environment, else in the
// enclosing ones outward. Null when no parameter in scope has the name.
smart_ptr<I_ENode> FindVariable(Environment* environment, const String& name);

// The variable nodes of the names in `names`, in order; a name that `FindVariable` does not
// answer throws `xDBError` 0x51500 with the name.
smart_ptr<ArrayOfSmartPtrs<I_ENode>> MakeFieldNodes(Environment* environment, smart_ptr<Name_List> names);

}  // namespace kor
