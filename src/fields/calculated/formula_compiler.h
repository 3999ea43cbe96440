#pragma once

#include "kor/enode.h"
#include "kor/table.h"

namespace kor {

// What turns the SQL text of a formula into an expression tree: the SQL layer's scanner,
// parser and tree walker, run over the text alone, and the binding of the tree's names to one
// table (the only entry of the formula's FROM list). The SQL layer installs its compiler when
// it starts; the fields only ever call it.
class I_FormulaCompiler {
public:
    // The formula's tree bound to `table`, answering the expression's own value rather than a
    // truth value when the text is a bare expression; null when the text does not parse.
    // Binding errors (an unknown name, a wrong argument count) are thrown.
    virtual smart_ptr<I_ENode> CompileFormula(I_Table& table, const String& text) = 0;

protected:
    ~I_FormulaCompiler() = default;
};

// Installs the compiler of every formula in the process; null removes it. The compiler is
// borrowed and must outlive its installation. Without one no text compiles.
void InstallFormulaCompiler(I_FormulaCompiler* compiler) noexcept;
I_FormulaCompiler* GetFormulaCompiler() noexcept;

}  // namespace kor
