/*
 * Gives the shared SQL-text base what is particular to stored procedures: both constructors hand
 * it one constant kind record together with the identity and the text.
 */
#include "database/views/stored_procedure.h"

#include "frame/names/name_checks.h"

namespace kor {

namespace {

// The base keeps a reference to this record, not a copy, so it must outlive the procedures.
const SqlTextKind kProcedureKind{
    .item = schema_kind::kProcedure,
    .id = schema_kind::kProcedureID,
    .name = schema_kind::kProcedureName,
    .text = schema_kind::kProcedureText,
    .consumer = kConsumerStoredProcedure,
    .description = "stored procedure '",
    .names = &I_DatabaseEx::get_StoredProcedureNames,
    .checkNameIsUnique = &CheckStoredProcedureNameIsUnique,
};

}  // namespace

// ID 0 and the empty text stand in until `LoadProperties` runs.
StoredProcedure::StoredProcedure(const smart_ptr<I_DatabaseEx>& database, const String& name)
    : Unknown_Over(kProcedureKind, database.get(), 0, name, String(), nullptr) {}

StoredProcedure::StoredProcedure(I_DatabaseEx* database, u32 id, const String& name, const String& text,
                                 const smart_ptr<I_Node>& procedure)
    : Unknown_Over(kProcedureKind, database, id, name, text, procedure) {}

}  // namespace kor
