/*
 * Implements declaring, opening, closing and fetching from a cursor inside a procedure. The
 * statements meet only in a `CursorDef` record, which they find by name through the chain of
 * environments: OPEN puts a live cursor in it, FETCH moves and reads that cursor, CLOSE empties
 * it. OPEN goes back through the record to its declaration node, whose query runs in the
 * environment it was checked in. `Check` must therefore have run on the declaration before OPEN,
 * and on a FETCH before its `Run`, which uses the targets made there.
 */
#include "sql/procedures/cursor_nodes.h"

#include <string>

#include "expressions/name_lists.h"
#include "expressions/variables/parameter_def.h"
#include "frame/error_codes.h"
#include "kshared/io/stream.h"
#include "sql/core/sql_errors.h"

namespace kor::ksql {

namespace {

// The options every procedure cursor runs its query with: a shared lock on its rows.
constexpr u32 kProcedureFirstOption = 1;
constexpr u32 kProcedureLockOption = 2;
constexpr u32 kProcedureThirdOption = 2;

CursorDef& FindOpenableRecord(SqlEnvironment* env, const String& name) {
    CursorDef* record = FindCursorDef(env, name);
    if (record == nullptr) throw xDBError(err::kNameNotFound, name);
    return *record;
}

// Adds the open test that FETCH and CLOSE share; past this call `record.cursor` is not null, so
// callers use it untested.
CursorDef& FindOpenRecord(SqlEnvironment* env, const String& name) {
    CursorDef& record = FindOpenableRecord(env, name);
    if (!record.cursor) throw xCursorError(err::kCursorNotOpen, name);
    return record;
}

}  // namespace

// An inner declaration hides an outer one of the same name, since the walk stops at the first hit.
// Scopes without a cursor list are passed over. OPEN and CLOSE write through the returned pointer,
// and later statements find the record in that state.
CursorDef* FindCursorDef(SqlEnvironment* env, const String& name) {
    for (SqlEnvironment* scope = env; scope != nullptr; scope = scope->enclosingSql) {
        if (!scope->declaredCursors) continue;
        if (CursorDef* record = scope->declaredCursors->Find(name)) return record;
    }
    return nullptr;
}

// ---------------------------------------------------------------- Node_CursorDef

Node_CursorDef::Node_CursorDef(std::string name, smart_ptr<I_SqlNode> query)
    : mName(std::move(name)), mQuery(std::move(query)), mCursorName(StringFromUTF8(mName)) {}

Node_CursorDef::~Node_CursorDef() = default;

// The record holds this node by smart pointer, which is how OPEN gets from a name back to the
// query.
CursorDef Node_CursorDef::MakeRecord() { return CursorDef{mCursorName, smart_ptr<I_SqlNode>(this), {}}; }

void Node_CursorDef::Check(SqlEnvironment* env) {
    mQuery->Check(env);
    mFields.Record(*env);
    // Set last, so null in `Open` means that no check has ever got this far.
    mQueryEnv = env;
}

smart_ptr<I_Cursor> Node_CursorDef::Open(const smart_ptr<Node_Explain>& explain) {
    if (mQueryEnv == nullptr) throw xInternalError(0x99000);
    mFields.Verify();
    SqlEnvironment& env = *mQueryEnv;
    env.firstCursorOption = kProcedureFirstOption;
    env.cursorLockOption = kProcedureLockOption;
    env.thirdCursorOption = kProcedureThirdOption;
    mQuery->Execute(&env, explain);
    // The query leaves its cursor in the environment, which outlives this call; taking it out
    // keeps the environment from holding the cursor after CLOSE.
    smart_ptr<I_Cursor> cursor = std::move(env.resultCursor);
    env.resultCursor = nullptr;
    if (!cursor) throw xInternalError(0x99000);
    return cursor;
}

void Node_CursorDef::Dump(I_OStream& stream) {
    DumpLine(stream, "Declare Cursor");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, mCursorName);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mQuery.get()));
}

// ---------------------------------------------------------------- OPEN and CLOSE

template <CursorAction kAction>
Node_CursorActionOf<kAction>::Node_CursorActionOf(std::string name)
    : mNameText(std::move(name)), mName(StringFromUTF8(mNameText)) {}

template <CursorAction kAction>
RunSignal Node_CursorActionOf<kAction>::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) {
    if constexpr (kAction == CursorAction::kOpen) {
        CursorDef& record = FindOpenableRecord(env, mName);
        if (record.cursor) throw xCursorError(err::kCursorAlreadyOpen, mName);
        auto* declaration = dynamic_cast<Node_CursorDef*>(record.declaration.get());
        if (declaration == nullptr) throw xInternalError(0x99000);
        record.cursor = declaration->Open(explain);
    } else {
        // Dropping the reference is the whole of CLOSE; the record stays, so a later OPEN runs the
        // query anew.
        FindOpenRecord(env, mName).cursor = nullptr;
    }
    return {};
}

template <CursorAction kAction>
void Node_CursorActionOf<kAction>::Dump(I_OStream& stream) {
    DumpLine(stream, kAction == CursorAction::kOpen ? "Procedure Cursor Open" : "Procedure Cursor Close");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, mName);
}

// The member templates are defined in this file alone, so a new action needs its own instantiation
// here to link.
template class Node_CursorActionOf<CursorAction::kOpen>;
template class Node_CursorActionOf<CursorAction::kClose>;

// ---------------------------------------------------------------- FETCH

Node_CursorFetch::Node_CursorFetch(std::string name, u32 orientation, i32 count, smart_ptr<Name_List> into)
    : mNameText(std::move(name)),
      mName(StringFromUTF8(mNameText)),
      mOrientation(orientation),
      mCount(count),
      mInto(std::move(into)) {}

Node_CursorFetch::~Node_CursorFetch() = default;

void Node_CursorFetch::Check(SqlEnvironment* env) { mTargets = MakeFieldNodes(env, mInto); }

// `operation` serves only the error text. A failed move throws before `Run` copies values, so the
// INTO variables keep what they had.
void Node_CursorFetch::PositionCursor(const CursorDef& record) const {
    I_Cursor& cursor = *record.cursor;
    bool moved = true;
    std::string operation;
    switch (mOrientation) {
        case kNext:
        case kForward:
            moved = cursor.NextRecord();
            operation = "NextRecord";
            break;
        case kPrior:
        case kBackward:
            moved = cursor.PrevRecord();
            operation = "PrevRecord";
            break;
        case kFirst:
            moved = cursor.FirstRecord();
            operation = "FirstRecord";
            break;
        case kLast:
            moved = cursor.LastRecord();
            operation = "Last";
            break;
        case kAbsolute:
            // The sign is tested first, because the cast would turn -1 into position 4294967295.
            moved = mCount >= 0 && cursor.put_Position(static_cast<u32>(mCount));
            operation = "put_Position( " + std::to_string(mCount) + ")";
            break;
        case kRelative: {
            // Unsigned wrap-around makes negative counts work: at position 5 with count -2, 5 +
            // 4294967294 wraps to 3.
            const u32 position = cursor.get_Position() + static_cast<u32>(mCount);
            moved = cursor.put_Position(position);
            operation = "put_Position( " + std::to_string(position) + ")";
            break;
        }
        default:
            // Without an orientation the current row is read again; an empty cursor has none.
            moved = cursor.get_RecordCount() != 0;
            operation = "FETCH";
            break;
    }
    if (!moved) throw xCursorError(err::kCursorCannotMove, mName, StringFromUTF8(operation));
}

RunSignal Node_CursorFetch::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>&) {
    const CursorDef& record = FindOpenRecord(env, mName);
    // The row is compared with the targets before the move, so a mismatch leaves the cursor where
    // it was.
    CheckRowCardinality(record.cursor, *mTargets, false);
    PositionCursor(record);
    CursorRowToValues(record.cursor, *mTargets);
    return {};
}

void Node_CursorFetch::Dump(I_OStream& stream) {
    DumpLine(stream, "Procedure Cursor Fetch");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, mName);
    DumpNumberLine(stream, static_cast<i32>(mOrientation));
    DumpNumberLine(stream, mCount);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mInto.get()));
}

}  // namespace kor::ksql
