/*
 * Holds the process-wide pointer to the installed formula compiler, atomic so that threads can
 * replace and fetch it concurrently.
 */
#include "fields/calculated/formula_compiler.h"

#include <atomic>

namespace kor {

namespace {

std::atomic<I_FormulaCompiler*> gFormulaCompiler{nullptr};

}  // namespace

void InstallFormulaCompiler(I_FormulaCompiler* compiler) noexcept { gFormulaCompiler.store(compiler); }

I_FormulaCompiler* GetFormulaCompiler() noexcept { return gFormulaCompiler.load(); }

}  // namespace kor
