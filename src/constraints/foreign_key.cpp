/*
 * Hands the work of a foreign key to its link: an insert and an update both end in one question to
 * the link, and a rename or a save passes through to it as well. The constructor refuses a missing
 * link, table or key, so the other methods use these members without testing them.
 */
#include "constraints/foreign_key.h"

#include "frame/error_codes.h"
#include "kor/database.h"
#include "kshared/base/exception.h"

namespace kor {

Constraint_ForeignKey::Constraint_ForeignKey(const String& name, EConstraintLevel level, I_FieldEx* pointerField,
                                             const smart_ptr<I_Link>& link, I_Constraint* keyConstraint, bool temporary)
    : Constraint_Imp_1(name, level, pointerField, temporary),
      mLink(link),
      mOwnTable(pointerField->get_Table().get()),
      mKey(dynamic_cast<DependableFromLink*>(keyConstraint)) {
    if (!mLink) throw xMethodError(err::kWrongArgumentKind, "Constraint_ForeignKey", "inLink");
    if (!mOwnTable) throw xMethodError(err::kWrongArgumentKind, "Constraint_ForeignKey", "inPtrField");
    // The cast gives null for a null argument and also for a constraint that links cannot depend
    // on, so both end here.
    if (!mKey) throw xMethodError(err::kWrongArgumentKind, "Constraint_ForeignKey", "inKeyConstraint");
}

void Constraint_ForeignKey::CheckReference() {
    if (!mLink->IsUpdateAllowedFor(smart_ptr<I_Table>(mOwnTable), 0, false))
        throw xConstraintError(err::kForeignKeyViolated, mOwnTable->get_Name(), get_Name());
}

void Constraint_ForeignKey::put_Name(const String& name) {
    if (!mRenaming) {
        mRenaming = true;
        try {
            mLink->put_Name(name);
        } catch (...) {
            // Were the flag left set, a refused rename would make later ones skip the link and
            // change only the name held here.
            mRenaming = false;
            throw;
        }
        mRenaming = false;
    }
    Constraint_Imp_1::put_Name(name);
}

void Constraint_ForeignKey::Save(bool flush) {
    if (get_IsTemporary() || mLink->get_IsTemporary()) return;
    const smart_ptr<I_SchemaStorable> database = query_interface<I_SchemaStorable>(mOwnTable->get_Database());
    const smart_ptr<I_SchemaStorable> link = query_interface<I_SchemaStorable>(mLink);
    if (!database || !database->get_Schema() || !link) return;
    // Read back from the schema, the link has its row already: storing it again would write
    // to the files of a database that is only being opened.
    if (database->get_IsLoading()) return;
    // The owner is set before the save, so that the link is stored under this database.
    link->put_Owner(database.get());
    link->Save(flush);
}

}  // namespace kor
