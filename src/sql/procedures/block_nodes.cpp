/*
 * Checks and runs the statement list of a procedure or trigger body, with the declarations and
 * assignments that occur in it. A block's Check builds one environment per statement and keeps
 * them for Run, so it has to come first. The environments share the block's lists of variables and
 * cursors, which grow as declarations are checked. Run takes the statements in order through
 * RunCounted, which passes row counts and change flags outward. A signal such as LEAVE ends the
 * list and travels up until a block takes it; an exception goes to the block's handler, if it has
 * one.
 */
#include "sql/procedures/block_nodes.h"

#include "expressions/constants.h"
#include "expressions/fields/field_desc.h"
#include "expressions/name_lists.h"
#include "expressions/variables/const_from_value.h"
#include "expressions/variables/parameter_def.h"
#include "expressions/variables/type_def.h"
#include "expressions/variables/user_variables.h"
#include "frame/error_codes.h"
#include "frame/within_memory.h"
#include "kor/engine.h"
#include "kshared/io/stream.h"
#include "sql/aggregates/aggregate_places.h"
#include "sql/core/sql_errors.h"
#include "sql/procedures/control_nodes.h"
#include "sql/procedures/cursor_nodes.h"
#include "sql/procedures/handler_nodes.h"

namespace kor::ksql {

namespace {

constexpr u32 kInitialListRoom = 10;

smart_ptr<I_ENode> EmptyValueOf(const smart_ptr<I_ENode>& type) {
    return MakeConstFromValue3(smart_ptr<ENode_TypeDef>(dynamic_cast<ENode_TypeDef*>(type.get())));
}

// Closes the cursors a block declared when the block is left, in whatever way.
class CursorCloser {
public:
    explicit CursorCloser(CursorDefs* cursors) noexcept : mCursors(cursors) {}
    ~CursorCloser() {
        if (mCursors == nullptr) return;
        // Only the cursors are let go; the records stay in the list for the next run of the block.
        for (CursorDef& record : mCursors->items) record.cursor = nullptr;
    }
    CursorCloser(const CursorCloser&) = delete;
    CursorCloser& operator=(const CursorCloser&) = delete;

private:
    CursorDefs* mCursors;
};

// Runs one statement in its own environment and hands the counts and the change flags on to
// the environment of the list. The statement's environment keeps nothing of the run: in a
// recursive call the list's environment may be that very environment.
RunSignal RunCounted(I_SqlNode& statement, ProceduralNode* procedural, SqlEnvironment& own, SqlEnvironment& outer,
                     const smart_ptr<Node_Explain>& explain) {
    const u32 before = own.affectedCount;
    own.affectedCount = 0;
    RunSignal signal;
    try {
        if (procedural != nullptr)
            signal = procedural->Run(&own, explain);
        else
            statement.Execute(&own, explain);
    } catch (...) {
        // A failed statement hands neither its count nor its change flags to the outer
        // environment, and the count of an activation still under way in this environment comes
        // back.
        own.affectedCount = before;
        own.resultCursor = nullptr;
        throw;
    }
    // A query among the statements answers nobody: its cursor goes at once, with its locks.
    own.resultCursor = nullptr;
    const u32 count = own.affectedCount;
    // Restoring must come before the addition, because both names may mean one environment. With 3
    // rows counted before and 2 by this statement, the count goes 3, 0, 2, 3, 5; adding first
    // would make 4 and then put back 3, losing the 2.
    own.affectedCount = before;
    outer.affectedCount += count;
    outer.changeFlags |= own.changeFlags;
    return signal;
}

// Whether the statement runs the tree its check built. Blocks, branches and loops run
// statement lists that watch their own statements; a definition is checked again before each
// run, and a cursor's query is watched by its declaration when it opens.
bool RunsAsChecked(I_SqlNode& statement) {
    // A new node class that runs a statement list of its own, or checks again before it runs, has
    // to be added here; otherwise the enclosing block records and verifies fields for it as well.
    return dynamic_cast<Node_Block*>(&statement) == nullptr && dynamic_cast<Node_If*>(&statement) == nullptr &&
           dynamic_cast<Node_While*>(&statement) == nullptr && dynamic_cast<Node_Repeat*>(&statement) == nullptr &&
           dynamic_cast<Node_Loop*>(&statement) == nullptr &&
           dynamic_cast<Node_RecheckedStatement*>(&statement) == nullptr &&
           dynamic_cast<Node_CursorDef*>(&statement) == nullptr;
}

}  // namespace

// ---------------------------------------------------------------- Node_Block

Node_Block::~Node_Block() = default;

void Node_Block::put_ExceptionHandler(smart_ptr<Node_EcxeptionWhen> handler) { mHandler = std::move(handler); }

void Node_Block::put_Parameters(smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> parameters) {
    if (!parameters) return;
    VariableNames names;
    for (const smart_ptr<ENode_ParameterDef>& parameter : *parameters) names.AddUnique(*parameter);
    mVariables = std::move(parameters);
    // Marks the border in mVariables: parameters come first, and the variables that Check finds
    // are appended behind them.
    mParameterCount = mVariables->get_Count();
}

SqlEnvironment* Node_Block::get_LastEnvironment() const noexcept {
    if (!mEnvironments || mEnvironments->get_IsEmpty()) return nullptr;
    // Items count from 1, so this is the newest one. During a check it belongs to the statement
    // being checked; afterwards it belongs to the handler, or to the last statement when there is
    // no handler.
    return mEnvironments->get_Item(mEnvironments->get_Count());
}

void Node_Block::Check(SqlEnvironment* env) {
    // A second check starts from the parameters alone, as the first did.
    if (!mVariables)
        mVariables =
            smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>>(new ArrayOfSmartPtrs<ENode_ParameterDef>(kInitialListRoom));
    // Drops the variables an earlier check appended. With 2 parameters and 3 variables the list
    // goes from 5 back to 2; without this each further check would add the 3 again.
    mVariables->items().resize(mParameterCount);
    mNames.Clear();
    mCursors = smart_ptr<CursorDefs>(new CursorDefs);
    for (u32 i = 1; i <= mParameterCount; ++i) {
        ENode_ParameterDef& parameter = *mVariables->get_Item(i);
        mNames.Add(parameter);
        parameter.Prepare(env);
        // The holder reads as its declared type while the body is checked, so that what the
        // statements compile against it fits the values the calls will bind.
        if (parameter.get_Mode() != kModeIn) parameter.AssignValue(EmptyValueOf(parameter.get_Declared()));
    }

    const u32 count = get_StatementCount();
    // Replaces, and so frees, the environments of an earlier check. Statements and environments
    // count from 1 while mProcedural and mCompiled count from 0, so statement i uses entry i - 1
    // there. The extra place is for the handler.
    mEnvironments = std::make_unique<EnvironmentList>(Ownership::kOwns, count + 1);
    mProcedural.assign(count, nullptr);
    // Emptied before resizing, because resize alone would keep the records of an earlier check.
    mCompiled.clear();
    mCompiled.resize(count);
    // The order matters: a declaration enters the shared lists only after its own check, so a
    // statement is checked against what was declared before it.
    for (u32 i = 1; i <= count; ++i) {
        I_SqlNode* statement = mStatements->get_Item(i).get();
        if (statement == nullptr) throw xMethodError(0x90504, kNoStatementToRun);
        // A null entry marks a plain SQL statement, for which RunCounted calls Execute instead of
        // Run.
        mProcedural[i - 1] = AsProcedural(statement);
        if (RunsAsChecked(*statement)) mCompiled[i - 1] = std::make_unique<CompiledFields>();
        CheckStatement(*statement, *env, mCompiled[i - 1].get());
    }
    // Comes last for two reasons: the handler is checked with all variables and cursors of the
    // block declared, and its environment becomes the last one, where RunHandler looks for it.
    if (mHandler) CheckStatement(*mHandler, *env, nullptr);
}

void Node_Block::CheckStatement(I_SqlNode& statement, SqlEnvironment& env, CompiledFields* fields) {
    auto own = std::make_unique<SqlEnvironment>(env);
    own->statement = smart_ptr<I_SqlNode>(&statement);
    // The lists are shared through their pointers, so a declaration added later also reaches the
    // environments made before it.
    own->parameters = mVariables;
    own->declaredCursors = mCursors;
    if (mUpper != nullptr) {
        // While the upper block is being checked, its last environment is that of the statement
        // which contains this block.
        SqlEnvironment* parent = mUpper->get_LastEnvironment();
        own->enclosing = parent;
        own->enclosingSql = parent;
    }
    SqlEnvironment& checked = *own;
    // Has to happen before the check: a block nested in the statement asks for the last
    // environment to find its parent. The list owns the environment from here on, and the
    // reference taken above stays usable.
    mEnvironments->AddItem(own.release());
    statement.Check(&checked);
    // Recorded after the check, from the environment it filled; RunStatements verifies the record
    // before each run of the statement.
    if (fields != nullptr) fields->Record(checked);
    // Only now can a declaration be entered, since Node_VariableDef::Check is what creates the
    // variable. Its default value has thus been prepared before the name joined the list.
    if (auto* variable = dynamic_cast<Node_VariableDef*>(&statement))
        AddVariable(*variable);
    else if (auto* cursor = dynamic_cast<Node_CursorDef*>(&statement))
        AddCursor(*cursor);
    // Hands the touched objects one level up; with nested blocks they climb to the outermost
    // environment step by step.
    for (I_Goods* object : checked.get_Touched()) env.AddTouched(object);
}

void Node_Block::AddVariable(Node_VariableDef& declaration) {
    const smart_ptr<ENode_ParameterDef> variable = declaration.get_Variable();
    // mNames also holds the parameters, so a variable may not repeat a parameter's name either.
    // Cursor names are compared only among themselves, in AddCursor.
    if (mNames.Find(variable->get_Name()) != nullptr)
        throw xKestrolanError(kor::err::kVariableNameNotUnique, variable->get_Name());
    mVariables->AddItem(variable);
    mNames.Add(*variable);
}

void Node_Block::AddCursor(Node_CursorDef& declaration) {
    if (!mCursors->Add(declaration.MakeRecord()))
        throw xKestrolanError(kor::err::kVariableNameNotUnique, declaration.get_Name());
}

RunSignal Node_Block::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) {
    if (!mEnvironments) throw xInternalError(0x99000);
    // The cursors close after the handler has run, however the block is left.
    CursorCloser closer(mCursors.get());
    RunSignal signal;
    try {
        // Memory that cannot be had fails a statement of the block as any failure does, and the
        // block's handler takes it.
        signal = WithinMemory(kStatementOutOfMemory, [&] { return RunStatements(*env, explain); });
    } catch (const xException& failure) {
        // Without a handler the failure goes on to the caller, and the closer still lets the
        // cursors go on the way out.
        if (!mHandler) throw;
        // A signal from a handler clause leaves this block as it is, unless it names the block.
        signal = RunHandler(failure, *env, explain);
        if (signal.kind == RunSignal::kLeave && IsNamedBy(signal)) return {};
        return signal;
    }
    // A LEAVE with this block's label ends it normally, and the list around it goes on with its
    // next statement. Any other labelled signal, ITERATE included, passes up unchanged. Signals
    // from the handler have already returned above and skip the tests below.
    if (signal.IsLabelled()) {
        if (signal.kind == RunSignal::kLeave && IsNamedBy(signal)) return {};
        return signal;
    }
    // An unlabelled LEAVE ends a real block if there is no upper block or that one is real too. If
    // the upper block is not real, the signal travels on to it; a block that is not real passes it
    // on as well.
    if (signal.kind == RunSignal::kLeave && mReal && (mUpper == nullptr || mUpper->mReal)) return {};
    // A block that is not real lets an unlabelled ITERATE through to whatever runs it; at a real
    // one it is an error.
    if (signal.kind == RunSignal::kIterate && mReal) throw xKSQL_Semantic(err::kSignalOutsideBlock, "ITERATE");
    return signal;
}

RunSignal Node_Block::RunStatements(SqlEnvironment& env, const smart_ptr<Node_Explain>& explain) {
    const u32 count = get_StatementCount();
    for (u32 i = 1; i <= count; ++i) {
        // Null for the statements RunsAsChecked turned down, which take care of their own trees.
        if (CompiledFields* fields = mCompiled[i - 1].get()) fields->Verify();
        const RunSignal signal =
            RunCounted(*mStatements->get_Item(i), mProcedural[i - 1], *mEnvironments->get_Item(i), env, explain);
        // The first signal ends the list; the statements behind it do not run.
        if (signal) return signal;
    }
    return {};
}

RunSignal Node_Block::RunHandler(const xException& failure, SqlEnvironment& env,
                                 const smart_ptr<Node_Explain>& explain) {
    // The handler's own environment, provided mHandler is set: Check appended it last.
    SqlEnvironment& own = *get_LastEnvironment();
    const u32 before = own.affectedCount;
    own.affectedCount = 0;
    bool handled = false;
    RunSignal signal;
    try {
        // If the handler itself fails, its exception takes the place of the original failure.
        signal = mHandler->Handle(failure.get_ErrorCode(), &own, explain, handled);
    } catch (...) {
        own.affectedCount = before;
        throw;
    }
    env.affectedCount += own.affectedCount;
    own.affectedCount = before;
    // Throws the original failure again, the one Run is handling at this moment. This method may
    // therefore be called only from within a catch block; with no exception in flight, a bare
    // throw ends the program.
    if (!handled) throw;
    return signal;
}

void Node_Block::CollectBlocks(std::vector<Node_Block*>& blocks) {
    blocks.push_back(this);
    // A block comes before the blocks nested in it. mProcedural is filled by Check, so before that
    // only this block and those of the handler are found.
    for (ProceduralNode* statement : mProcedural)
        if (statement != nullptr) statement->CollectBlocks(blocks);
    if (mHandler) mHandler->CollectBlocks(blocks);
}

void Node_Block::Dump(I_OStream& stream) {
    DumpLine(stream, "Begin .. END Block");
    DumpIndentGuard level(stream);
    if (!mReal) DumpLine(stream, "not real begin end block");
    DumpLine(stream, mUpper != nullptr ? "have upper block" : "no upper block");
    if (mVariables)
        for (const smart_ptr<ENode_ParameterDef>& variable : *mVariables)
            DumpNodeAndRelease(stream, query_interface<I_Node>(variable.get()));
    if (mStatements)
        for (const smart_ptr<I_SqlNode>& statement : *mStatements)
            DumpNodeAndRelease(stream, query_interface<I_Node>(statement.get()));
    if (mHandler) mHandler->Dump(stream);
}

// ---------------------------------------------------------------- Node_RecheckedStatement

Node_RecheckedStatement::Node_RecheckedStatement(smart_ptr<I_SqlNode> statement)
    : mStatement(std::move(statement)), mProcedural(AsProcedural(mStatement.get())) {}

Node_RecheckedStatement::~Node_RecheckedStatement() = default;

void Node_RecheckedStatement::Check(SqlEnvironment* env) { mStatement->Check(env); }

RunSignal Node_RecheckedStatement::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) {
    // Checks in the environment of the run, so the definition is resolved against what exists now,
    // after the earlier statements of the body have run.
    mStatement->Check(env);
    if (mProcedural != nullptr) return mProcedural->Run(env, explain);
    mStatement->Execute(env, explain);
    return {};
}

void Node_RecheckedStatement::CollectBlocks(std::vector<Node_Block*>&) {
    // A definition's own body (a nested CREATE PROCEDURE) is a body of its own, with frames of
    // its own; nothing of it belongs to the frame of this one.
}

void Node_RecheckedStatement::Dump(I_OStream& stream) {
    DumpNodeAndRelease(stream, query_interface<I_Node>(mStatement.get()));
}

void RefuseAggregateInStatement(const smart_ptr<I_ENode>& value) {
    RefuseAggregate(value,
                    "A statement of a procedure or trigger reads one value at a time, with no group of rows: "
                    "compute the aggregate in a subquery (SET v = (SELECT MAX(a) FROM t)) or with SELECT ... INTO.");
}

// ---------------------------------------------------------------- Node_VariableDef

Node_VariableDef::Node_VariableDef(std::string name, smart_ptr<I_ENode> type, smart_ptr<I_ENode> defaultValue)
    : mName(std::move(name)), mType(std::move(type)), mDefault(std::move(defaultValue)) {}

Node_VariableDef::~Node_VariableDef() = default;

void Node_VariableDef::Check(SqlEnvironment* env) {
    RefuseAggregateInStatement(mDefault);
    // Prepare may answer with a node that replaces the old one; null means the old one stays.
    if (mDefault)
        if (smart_ptr<I_ENode> prepared = mDefault->Prepare(env)) mDefault = prepared;
    mVariable = smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(mName, mType, kModeInOut));
    mVariable->Prepare(env);
    // The statements after the declaration are checked against a value of its kind.
    Initialize();
}

// Runs at the check and again each time the DECLARE is reached, so nothing survives from an
// earlier pass: with DEFAULT 5 in a loop body, the variable is 5 again at the start of each round.
// The empty value goes first, so the default meets a holder that already has the declared type,
// and without a default the variable starts out empty.
void Node_VariableDef::Initialize() {
    // The holder keeps a private copy, so two variables of one DECLARE never share a value.
    mVariable->AssignValue(EmptyValueOf(mType));
    if (mDefault) mVariable->AssignValue(mDefault);
}

RunSignal Node_VariableDef::Run(SqlEnvironment*, const smart_ptr<Node_Explain>&) {
    Initialize();
    return {};
}

void Node_VariableDef::Dump(I_OStream& stream) {
    DumpLine(stream, "Declare Variable");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, StringFromUTF8(mName));
    DumpNodeAndRelease(stream, query_interface<I_Node>(mType.get()));
    DumpNodeAndRelease(stream, query_interface<I_Node>(mDefault.get()));
}

// ---------------------------------------------------------------- Node_AssignStatementDef

Node_AssignStatementDef::Node_AssignStatementDef(smart_ptr<I_ENode> target, smart_ptr<I_ENode> value)
    : mTarget(std::move(target)), mValue(value ? std::move(value) : smart_ptr<I_ENode>(new ENode_Null())) {}

Node_AssignStatementDef::~Node_AssignStatementDef() = default;

void Node_AssignStatementDef::Check(SqlEnvironment* env) {
    // mValue needs no null test, unlike the default of a DECLARE: the constructor puts an
    // ENode_Null where no value was given.
    RefuseAggregateInStatement(mValue);
    if (smart_ptr<I_ENode> prepared = mValue->Prepare(env)) mValue = prepared;
    if (const smart_ptr<ENode_Field_Desc> desc = ENode_Field_Desc::CastFrom(mTarget)) {
        const std::string& name = desc->get_FieldNameText();
        // A bare name such as @total is a user variable: it is fetched under its name with the @,
        // and neither Prepare nor the field check below applies. With a qualifier in front the
        // name is treated as an ordinary target.
        if (desc->get_QualifierText().empty() && !name.empty() && name[0] == '@') {
            mTarget = GetUserVariable(env, StringFromUTF8(name), gWarningsMode == 1);
            return;
        }
    }
    if (smart_ptr<I_ENode> prepared = mTarget->Prepare(env)) mTarget = prepared;
    // Tested after Prepare, because Prepare may have put another node in the place of the target.
    if (const smart_ptr<ENode_Field> field = ENode_Field::CastFrom(mTarget)) field->CheckAssignment(*env);
}

RunSignal Node_AssignStatementDef::Run(SqlEnvironment*, const smart_ptr<Node_Explain>&) {
    mTarget->AssignValue(mValue);
    return {};
}

void Node_AssignStatementDef::Dump(I_OStream& stream) {
    DumpLine(stream, "AssignStatementNode");
    DumpIndentGuard level(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mTarget.get()));
    DumpNodeAndRelease(stream, query_interface<I_Node>(mValue.get()));
}

// ---------------------------------------------------------------- Node_AssignCursorDef

Node_AssignCursorDef::Node_AssignCursorDef(smart_ptr<Name_List> names, smart_ptr<I_SqlNode> query)
    : mNames(std::move(names)), mQuery(std::move(query)) {}

Node_AssignCursorDef::~Node_AssignCursorDef() = default;

void Node_AssignCursorDef::Check(SqlEnvironment* env) {
    mQuery->Check(env);
    // The targets are made once per check, after the query has passed its own; Run relies on them
    // being there.
    mTargets = MakeFieldNodes(env, mNames);
}

RunSignal Node_AssignCursorDef::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) {
    env->firstCursorOption = 1;
    env->cursorLockOption = 2;
    env->thirdCursorOption = 2;
    mQuery->Execute(env, explain);
    // Takes the cursor out of the environment, so that it is released when this method ends, by
    // return or by exception.
    const smart_ptr<I_Cursor> cursor = std::move(env->resultCursor);
    env->resultCursor = nullptr;
    if (!cursor) throw xInternalError(0x99000);
    // Comes before any value is copied, so a result refused here leaves the targets as they were.
    CheckRowCardinality(cursor, *mTargets, true);
    CursorRowToValues(cursor, *mTargets);
    return {};
}

void Node_AssignCursorDef::Dump(I_OStream& stream) {
    DumpLine(stream, "AssignCursorNode");
    DumpIndentGuard level(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mNames.get()));
    DumpNodeAndRelease(stream, query_interface<I_Node>(mQuery.get()));
}

}  // namespace kor::ksql
