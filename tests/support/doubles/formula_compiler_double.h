#pragma once

// A compiler of formulas for tests, in place of the SQL layer's: a text is a sum of terms
// separated by " + ", each a column name of the table or an integer. A text holding "!" does
// not parse (null); a term that names no column fails to bind with 0x9050C. One term gives
// its leaf alone, several a sum over them.
//
//   ScopedFormulaCompiler compiler;  // installed for the life of the object, then the one before
//   ... compiler.compiles ...        // how often a text was compiled

#include "fields/calculated/formula_compiler.h"

namespace kor::test {

class ScopedFormulaCompiler final : public I_FormulaCompiler {
public:
    ScopedFormulaCompiler() : mPrevious(GetFormulaCompiler()) { InstallFormulaCompiler(this); }
    ~ScopedFormulaCompiler() { InstallFormulaCompiler(mPrevious); }
    ScopedFormulaCompiler(const ScopedFormulaCompiler&) = delete;
    ScopedFormulaCompiler& operator=(const ScopedFormulaCompiler&) = delete;

    smart_ptr<I_ENode> CompileFormula(I_Table& table, const String& text) override;

    int compiles = 0;

private:
    I_FormulaCompiler* const mPrevious;
};

}  // namespace kor::test
