/*
 * Walks the text once from left to right, making one node for each term, and answers that node
 * itself or a `TestFunction` over the list.
 */
#include "support/doubles/formula_compiler_double.h"

#include <string>

#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/expression_doubles.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor::test {

smart_ptr<I_ENode> ScopedFormulaCompiler::CompileFormula(I_Table& table, const String& text) {
    ++compiles;
    const std::string source = text.toUTF8();
    // Tested before any column is looked up, so a refused text never reaches the table, yet it is
    // already counted in `compiles`.
    if (source.find('!') != std::string::npos) return nullptr;
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> terms = new ArrayOfSmartPtrs<I_ENode>;
    for (size_t start = 0;;) {
        const size_t end = source.find(" + ", start);
        const std::string term = source.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The first character decides: "12x" gives 12, since std::stoll stops at the x, while "-5"
        // is looked up as a column.
        if (!term.empty() && (std::isdigit(static_cast<unsigned char>(term[0])) != 0)) {
            terms->AddItem(Int(std::stoll(term)));
        } else if (smart_ptr<I_Field> field = table.get_Field(String(term.c_str()))) {
            terms->AddItem(smart_ptr<I_ENode>(MakeTypedFieldNode(field, kAliasNone)));
        } else {
            throw xMethodError(err::kTooFewArguments, String(term.c_str()), String("1"));
        }
        if (end == std::string::npos) break;
        start = end + 3;
    }
    if (terms->get_Count() == 1) return terms->get_Item(1);
    return smart_ptr<I_ENode>(make_counted<TestFunction>(terms));
}

}  // namespace kor::test
