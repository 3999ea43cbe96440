/*
 * Compiles stored SQL texts twice, around a change of names, to find out whether the change breaks
 * one of them. The constructor collects into `mTexts` the texts that compile, so it has to run
 * while the old names still hold; `CheckStillCompile` runs after the change and throws at the
 * first text that fails. The entries hold bare table pointers, so the tables must outlive this
 * object.
 */
#include "fields/calculated/stored_texts.h"

#include <algorithm>

#include "constraints/check_constraint.h"
#include "fields/calculated/formula_compiler.h"
#include "frame/error_codes.h"
#include "kor/constraint.h"
#include "kor/link.h"
#include "kshared/base/exception.h"

namespace kor {

StoredTexts::StoredTexts(I_Table& table) {
    Gather(table);
    // Starts with the table itself, because a link is asked for both its sides and one of them may
    // be this table. Two links to the same other table gather its texts once.
    std::vector<I_Table*> gathered{&table};
    for (u16 i = 1, n = table.get_LinkCount(); i <= n; ++i) {
        const smart_ptr<I_Link> link = table.get_Link(i);
        if (!link) continue;
        for (const ELinkSide side : {kLeftSide, kRightSide}) {
            const smart_ptr<I_Table> other = link->get_Table(side);
            if (!other || std::find(gathered.begin(), gathered.end(), other.get()) != gathered.end()) continue;
            gathered.push_back(other.get());
            Gather(*other);
        }
    }
}

void StoredTexts::Gather(I_Table& table) {
    if (GetConditionCompiler() != nullptr)
        if (auto* constraints = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID))) {
            for (u16 i = 1, n = constraints->get_ConstraintCount(); i <= n; ++i) {
                const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
                if (!constraint || constraint->get_Kind() != kConstraintCheck) continue;
                Text text{&table, true, constraint->get_Name(), CheckConditionText(*constraint)};
                // A text that fails already is left out, so a later failure can be put down to the
                // change of names.
                if (!text.text.isEmpty() && Compiles(text)) mTexts.push_back(std::move(text));
            }
        }
    if (GetFormulaCompiler() != nullptr)
        for (u16 i = 1, n = table.get_FieldCount(); i <= n; ++i) {
            const smart_ptr<I_Field> field = table.get_Field(i);
            // An identity field's formula is its record's RecID, which names nothing.
            if (!field || !field->get_IsMethod() || field->get_AutoInc()) continue;
            Text text{&table, false, field->get_Name(), field->get_MethodText()};
            if (!text.text.isEmpty() && Compiles(text)) mTexts.push_back(std::move(text));
        }
}

// Only success counts: the compiled result is dropped, and a null result or an exception of
// whatever kind gives false. The compiler pointers are not tested here, because `Gather` adds a
// text only when its compiler is present.
bool StoredTexts::Compiles(const Text& text) noexcept {
    try {
        if (text.check) return bool(GetConditionCompiler()->CompileCondition(*text.table, text.text));
        return bool(GetFormulaCompiler()->CompileFormula(*text.table, text.text));
    } catch (...) {
        return false;  // a name it reads is not found
    }
}

void StoredTexts::CheckStillCompile() const {
    for (const Text& text : mTexts) {
        if (Compiles(text)) continue;
        String what(text.check ? "The SQL text of check constraint \"" : "The formula of field \"");
        what += text.owner;
        what += "\" names what the rename changes.";
        throw xConstraintError(err::kChangeRestricted, what, text.owner);
    }
}

}  // namespace kor
