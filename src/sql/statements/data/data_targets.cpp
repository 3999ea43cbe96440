/*
 * Holds the steps that data-changing statements share: finding the target, passing a view's change
 * to its trigger, running a source query, and keeping a table's record buffer intact inside a
 * trigger. State that a nested statement would disturb is set aside first and put back afterwards,
 * on failure too. The two guards restore or close in their destructors and let no exception out,
 * since one leaving a destructor would end the program.
 */
#include "sql/statements/data/data_targets.h"

#include <string>

#include "expressions/node_explain.h"
#include "frame/error_codes.h"
#include "kor/blob.h"
#include "kor/database.h"
#include "kor/goods.h"
#include "kor/sql.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "kshared/values/value.h"
#include "sql/core/sql_environment.h"
#include "sql/statements/data/field_writes.h"
#include "sql/triggers/sql_trigger.h"

namespace kor::ksql {

// On return exactly one of the two pointers is set, so a caller can choose its path by testing
// `view`.
DataTarget ResolveDataTarget(SqlEnvironment& env, const String& name) {
    // A write only needs to know what the name is: a view is not compiled for it, since it
    // fires its INSTEAD OF trigger and reads no rows. A view hides a table of the same name.
    DataTarget target;
    target.view = env.database->get_View(name);
    if (!target.view) target.table = env.database->get_Table(name);
    I_Unknown* found = target.view ? static_cast<I_Unknown*>(target.view.get()) : target.table.get();
    // `FindTable` also answers for schema tables, which `get_Table` leaves out; such a name gets
    // its own error instead of "not found".
    if (!found && env.database->FindTable(name)) {
        const std::string text = "writing into \"" + name.toUTF8() +
                                 "\", a table of the database's schema, which the engine alone writes; SELECT reads it";
        throw xFeatureError(err::kFeatureNotSupported, text.c_str());
    }
    if (!found) throw xTableError(err::kTableNotFound, name);
    if (const smart_ptr<I_Goods> goods = query_interface<I_Goods>(found)) env.AddTouched(goods.get());
    return target;
}

void FireInsteadOf(const I_View& view, ETriggerEvent event, const String& name) {
    const smart_ptr<I_Trigger> trigger = view.get_InsteadOfTrigger(event);
    if (!trigger) throw xViewError(kor::err::kViewNotChangeable, name);
    trigger->Fire();
}

smart_ptr<I_Cursor> RunSourceQuery(SqlEnvironment& env, I_SqlNode& source) {
    smart_ptr<I_Cursor> own = std::move(env.resultCursor);
    // The environment has a single result slot. It is emptied first, so that a query which makes
    // no cursor yields null and not the statement's own result.
    env.resultCursor = nullptr;
    try {
        source.Execute(&env, nullptr);
    } catch (...) {
        env.resultCursor = std::move(own);
        throw;
    }
    smart_ptr<I_Cursor> cursor = std::move(env.resultCursor);
    env.resultCursor = std::move(own);
    return cursor;
}

SourceCursorGuard::~SourceCursorGuard() {
    if (!mCursor) return;
    try {
        mCursor->Close();
    } catch (...) {
        // The statement's own outcome is the one to report.
    }
}

// Each early return leaves `mTable` null, which is how the destructor knows there is nothing to
// put back.
RecordBufferGuard::RecordBufferGuard(const SqlEnvironment& env, const smart_ptr<I_Table>& table) {
    // A procedure that a trigger's body calls runs inside the firing as well.
    if ((env.trigger == nullptr && !IsTriggerFiring()) || !table) return;
    mTable = query_interface<I_TableEx>(table.get());
    if (!mTable) return;
    mRecord = mTable->get_RecID();
    const u16 count = mTable->get_FieldCount();
    mFields.reserve(count);
    // Fields are numbered from 1, so the last one is `count` itself.
    for (u16 i = 1; i <= count; ++i) {
        Saved saved;
        saved.field = mTable->get_Field(i);
        if (saved.field->get_IsMethod()) continue;
        saved.changed = saved.field->get_IsChanged();
        saved.isNull = saved.field->get_IsNull();
        // Blobs are kept as bytes and leave `saved.value` null; the loop below and the destructor
        // tell the two kinds apart by that.
        if (IsBlobKind(saved.field->get_Type())) {
            const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(saved.field.get());
            saved.bytes.resize(blob->get_DataSize());
            if (!saved.bytes.empty()) blob->ReadData(saved.bytes.data(), u32(saved.bytes.size()));
        } else {
            // Cloned, because the field's own value changes as soon as the buffer moves.
            saved.value = saved.field->get_Value()->Clone(true);
        }
        mFields.push_back(std::move(saved));
    }
    std::vector<HeldTriggerRows::HeldField> held;
    held.reserve(mFields.size());
    for (Saved& saved : mFields) {
        if (!saved.value) continue;
        const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(saved.field.get());
        const smart_ptr<I_Value> before = field ? field->get_OldValueFor(0) : nullptr;
        if (before) saved.before = before->Clone(true);
        // The held rows get a second clone, apart from the value the destructor will write back.
        held.push_back({saved.field.get(), saved.value->Clone(true), saved.before});
    }
    // As a member, the hold outlasts the destructor's body, so NEW and OLD still read the held
    // values while the buffer is being restored.
    mHeld.emplace(static_cast<I_Table*>(mTable.get()), std::move(held));
}

RecordBufferGuard::~RecordBufferGuard() {
    if (!mTable) return;
    try {
        // The stored record first, as the outer statement read it; then its pending values.
        if (mRecord != kNoRecord && mTable->IsRecordExists(mRecord)) mTable->put_RecID(mRecord);
        // If there was no current record, or it has since been deleted, the table is not moved and
        // only the field contents are put back.
        for (Saved& saved : mFields) {
            if (saved.value) {
                saved.field->put_Value(saved.value);
                if (saved.before)
                    if (const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(saved.field.get()))
                        field->get_OldValueFor(0)->Assign(*saved.before);
            } else {
                const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(saved.field.get());
                // A null blob is cleared, while an empty one that is not null is written with 0
                // bytes, which keeps the two states apart.
                if (saved.isNull)
                    blob->ClearData();
                else
                    blob->WriteData(saved.bytes.data(), u32(saved.bytes.size()));
            }
            // The mark comes last, so that the saved state replaces whatever the writes above did
            // to it.
            saved.field->put_IsChanged(saved.changed);
        }
    } catch (...) {
        // The statement's own outcome is the one to report.
    }
}

}  // namespace kor::ksql
