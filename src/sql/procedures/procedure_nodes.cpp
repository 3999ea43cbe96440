#include "sql/procedures/procedure_nodes.h"

#include <string>
#include <string_view>
#include <vector>

#include "expressions/date_constants.h"
#include "expressions/fields/field_node.h"
#include "expressions/variables/const_from_value.h"
#include "expressions/variables/indirect_node.h"
#include "expressions/variables/parameter_def.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/goods.h"
#include "kor/stored_procedure.h"
#include "kshared/io/stream.h"
#include "sql/core/sql_errors.h"
#include "sql/database/sql_database.h"
#include "sql/database/sql_pools.h"
#include "sql/procedures/block_nodes.h"
#include "table/write_undo.h"

namespace kor::ksql {

namespace {

// How deep the procedure calls of this thread nest at the moment.
thread_local u32 tCallDepth = 0;

constexpr const char* kCallsTooDeep =
    "procedure calls nested more than 100 deep; a procedure that calls itself, or a ring of procedures calling one "
    "another, needs a condition that ends the calls";
static_assert(Node_CallProcedureDef::kCallDepthLimit == 100);

class CallDepthGuard {
public:
    CallDepthGuard() {
        if (tCallDepth >= Node_CallProcedureDef::kCallDepthLimit)
            throw xFeatureError(err::kFeatureNotSupported, kCallsTooDeep);
        ++tCallDepth;
    }
    ~CallDepthGuard() { --tCallDepth; }
    CallDepthGuard(const CallDepthGuard&) = delete;
    CallDepthGuard& operator=(const CallDepthGuard&) = delete;
};

// Whether the bytes of `text` before `start` and from `end` on hold no statement: blanks,
// semicolons and comments only.
bool OnlySeparators(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ';' || c == ' ' || (c >= '\t' && c <= '\r')) {
            ++i;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t close = text.find("*/", i + 2);
            if (close == std::string_view::npos) return false;
            i = close + 2;
        } else {
            return false;
        }
    }
    return true;
}

void RegisterConsumer(const SqlEnvironment& env, I_Unknown* object) {
    if (const smart_ptr<I_Consumer> consumer = query_interface<I_Consumer>(object)) ForEachTable(env, consumer);
}

// A date or time IN parameter takes no number, as a column of its type takes none: the
// constant that holds it would read the number as a packed value.
void RefuseNumberAsDate(I_ENode& holder, I_ENode& argument) {
    const ENodeDataType kind = holder.get_DataType();
    if (kind != kDataDate && kind != kDataTime && kind != kDataDateTime) return;
    const ENodeDataType given = argument.get_DataType();
    if ((given != kDataInteger && given != kDataDouble) || argument.IsNull()) return;
    RefuseText(argument.get_String(0, kNoLengthLimit).value_or(String()), kind == kDataDate   ? kTypeDate
                                                                          : kind == kDataTime ? kTypeTime
                                                                                              : kTypeDateTime);
}

// An OUT or INOUT parameter hands its last value back to what the caller gave it: a value
// that is not a variable or a field of the NEW row has no place to take it.
[[noreturn]] void RefuseValueForOutParameter(const ENode_ParameterDef& parameter) {
    const String text = String(u"the argument of the ") + String(parameter.get_Mode() == kModeOut ? u"OUT" : u"INOUT") +
                        String(u" parameter ") + parameter.get_Name() +
                        String(
                            u" is a value, which cannot take the parameter's value back; give it a variable "
                            u"(or, in a trigger, a column of NEW)");
    throw xKSQL_Semantic(0x55000, text);
}

I_DatabaseEx& DatabaseOf(const SqlEnvironment& env) {
    if (env.database == nullptr) throw xInternalError(0x99000);
    return *env.database;
}

}  // namespace

std::string OwnStatementText(std::string_view text, u32 start, u32 end) {
    if (start >= end || end > text.size()) return std::string(text);
    if (OnlySeparators(text.substr(0, start)) && OnlySeparators(text.substr(end))) return std::string(text);
    return std::string(text.substr(start, end - start));
}

// ---------------------------------------------------------------- ProcedureBody

ProcedureBody::ProcedureBody(smart_ptr<Node_Block> block) : mBlock(std::move(block)) {}

ProcedureBody::~ProcedureBody() = default;

void ProcedureBody::Compile(SqlEnvironment& fresh) {
    mBlock->Check(&fresh);
    mLayout.Gather(*mBlock);
}

RunSignal ProcedureBody::Call(const ArrayOfSmartPtrs<I_ENode>& arguments, SqlEnvironment* env,
                              const smart_ptr<Node_Explain>& explain) {
    const u32 parameters = mBlock->get_ParameterCount();
    if (parameters != 0 && arguments.get_Count() != parameters)
        throw xCardinalitySQLError(arguments.get_Count() < parameters ? err::kNoRowFound : err::kRowCountMismatch);
    // The arguments are read before the frame changes anything: in a recursive call they read
    // the caller's variables, which the frame sets aside. An argument that is a variable of a
    // running body is taken as that run's cell, so an OUT parameter writes into its caller's
    // run even when a later call of the caller's body runs meanwhile.
    struct Binding {
        ENode_ParameterDef* parameter;
        smart_ptr<I_ENode> value;
        bool byReference;
    };
    std::vector<Binding> bindings;
    bindings.reserve(parameters);
    // A field of the NEW row given to an OUT or INOUT parameter takes the parameter's last value
    // when the body ends, as SET NEW.column would; the assignment rules of triggers apply first.
    struct CopyOut {
        ENode_ParameterDef* parameter;
        smart_ptr<I_ENode> field;
    };
    std::vector<CopyOut> copyOuts;
    for (u32 i = 1; i <= parameters; ++i) {
        ENode_ParameterDef* parameter = mBlock->get_Variables()->get_Item(i).get();
        const smart_ptr<I_ENode>& argument = arguments.get_Item(i);
        const bool byReference =
            parameter->get_Mode() != kModeIn && dynamic_cast<ENode_Indirect*>(argument.get()) != nullptr;
        if (parameter->get_Mode() != kModeIn && !byReference) {
            const smart_ptr<ENode_Field> field = ENode_Field::CastFrom(argument);
            if (field) {
                field->CheckAssignment(*env);
                copyOuts.push_back({parameter, argument});
            } else if (parameter->get_Mode() != kModeNone) {
                // A parameter declared without a mode also takes a value, as IN does.
                RefuseValueForOutParameter(*parameter);
            }
        }
        bindings.push_back(
            {parameter, byReference ? CallFrame::CurrentCell(argument) : EvaluateToConstant(*argument), byReference});
    }
    // A call that fails leaves the caller's variables as they were: what the body wrote into
    // them through an OUT or INOUT parameter is taken back.
    struct Before {
        smart_ptr<I_ENode> variable;
        smart_ptr<I_ENode> value;
    };
    std::vector<Before> before;
    for (const Binding& binding : bindings)
        if (binding.byReference) before.push_back({binding.value, EvaluateToConstant(*binding.value)});
    try {
        CallDepthGuard depth;
        CallFrame frame(mLayout);
        for (const Binding& binding : bindings) {
            const smart_ptr<I_ENode> holder = binding.parameter->get_Value();
            ENode_Indirect* cell = frame.CellOf(holder.get());
            if (binding.byReference && cell != nullptr) {
                cell->BindCallerVariable(binding.value);
            } else {
                if (binding.parameter->get_Mode() == kModeIn) RefuseNumberAsDate(*holder, *binding.value);
                holder->AssignValue(binding.value);
            }
        }
        const RunSignal signal = mBlock->Run(env, explain);
        for (const CopyOut& out : copyOuts) out.field->AssignValue(EvaluateToConstant(*out.parameter->get_Value()));
        return signal;
    } catch (...) {
        for (const Before& saved : before) saved.variable->AssignValue(saved.value);
        throw;
    }
}

void ProcedureBody::Dump(I_OStream& stream) { mBlock->Dump(stream); }

// ---------------------------------------------------------------- CREATE PROCEDURE

Node_Procedure_Def::Node_Procedure_Def(std::string name, bool orReplace,
                                       smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> parameters,
                                       smart_ptr<Node_Block> body, std::string text)
    : mName(std::move(name)), mOrReplace(orReplace), mText(std::move(text)) {
    body->put_Parameters(std::move(parameters));
    mBody = smart_ptr<ProcedureBody>(new ProcedureBody(std::move(body)));
}

Node_Procedure_Def::~Node_Procedure_Def() = default;

smart_ptr<Node_Block> Node_Procedure_Def::get_Body() const { return mBody->get_Block(); }

void Node_Procedure_Def::Check(SqlEnvironment* env) {
    ClearPlanPool(*env);
    // Checked again (a CREATE PROCEDURE inside a body is checked before each run), the body
    // compiled before may be the one a stored procedure runs at this moment: a new body is
    // made from the statement's own text instead.
    if (mCompiled) {
        const smart_ptr<I_SqlNode> statement = ParseFirstStatement(StringFromUTF8(mText));
        auto* definition = dynamic_cast<Node_Procedure_Def*>(statement.get());
        if (definition == nullptr) throw xInternalError(0x99000);
        mBody = definition->mBody;
    }
    SqlEnvironment fresh(env->get_SqlDatabase(), env->get_SharedSqlText(), {});
    mCompiled = true;
    mBody->Compile(fresh);
    for (I_Goods* object : fresh.get_Touched()) env->AddTouched(object);
}

RunSignal Node_Procedure_Def::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>&) {
    I_DatabaseEx& database = DatabaseOf(*env);
    const String name = StringFromUTF8(mName);
    if (const smart_ptr<I_StoredProcedure> existing = database.get_StoredProcedure(name)) {
        if (!mOrReplace) throw xStoredProcedureError(kor::err::kProcedureNameNotUnique, name);
        database.DropStoredProcedure(existing);
    }
    const smart_ptr<I_StoredProcedure> procedure =
        database.CreateStoredProcedure(name, StringFromUTF8(mText), smart_ptr<I_Node>(mBody.get()));
    RegisterConsumer(*env, procedure.get());
    env->changeFlags |= kQueryChangedSchema;
    return {};
}

void Node_Procedure_Def::Dump(I_OStream& stream) {
    DumpLine(stream, "ProcedureCreate");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, StringFromUTF8(mName));
    DumpNumberLine(stream, mOrReplace ? 1 : 0);
    mBody->Dump(stream);
}

// ---------------------------------------------------------------- DROP PROCEDURE

Node_ProcedureDropDef::Node_ProcedureDropDef(std::string name, bool ifExists)
    : mName(std::move(name)), mIfExists(ifExists) {}

void Node_ProcedureDropDef::Check(SqlEnvironment* env) { ClearPlanPool(*env); }

RunSignal Node_ProcedureDropDef::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>&) {
    I_DatabaseEx& database = DatabaseOf(*env);
    const String name = StringFromUTF8(mName);
    const smart_ptr<I_StoredProcedure> procedure = database.get_StoredProcedure(name);
    if (!procedure) {
        if (!mIfExists) throw xStoredProcedureError(kor::err::kProcedureNotFound, name);
        return {};
    }
    database.DropStoredProcedure(procedure);
    env->changeFlags |= kQueryChangedSchema;
    return {};
}

void Node_ProcedureDropDef::Dump(I_OStream& stream) {
    DumpLine(stream, "ProcedureDrop");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, StringFromUTF8(mName));
    if (mIfExists) DumpNameNumberLine(stream, 1, "IfExists");
}

// ---------------------------------------------------------------- CALL

smart_ptr<ProcedureBody> CompileProcedure(const SqlEnvironment& env, I_StoredProcedure& procedure) {
    const auto text = std::make_shared<const String>(procedure.get_ProcText());
    const smart_ptr<I_SqlNode> statement = ParseFirstStatement(*text);
    auto* definition = dynamic_cast<Node_Procedure_Def*>(statement.get());
    if (definition == nullptr) throw xStoredProcedureError(kor::err::kProcedureNotFound, procedure.get_Name());
    smart_ptr<ProcedureBody> body = definition->get_ProcedureBody();
    SqlEnvironment fresh(env.get_SqlDatabase(), text, {});
    try {
        body->Compile(fresh);
    } catch (const xException& failure) {
        ThrowBodyNoLongerCompiles(failure, u"Procedure", procedure.get_Name());
    }
    // Stored only once checked, so a body that fails its check fails at every call.
    RegisterConsumer(fresh, &procedure);
    procedure.put_SqlObject(smart_ptr<I_Node>(body.get()));
    return body;
}

Node_CallProcedureDef::Node_CallProcedureDef(std::string name, smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments)
    : mName(std::move(name)),
      mArguments(arguments ? std::move(arguments)
                           : smart_ptr<ArrayOfSmartPtrs<I_ENode>>(new ArrayOfSmartPtrs<I_ENode>())) {}

void Node_CallProcedureDef::Check(SqlEnvironment* env) {
    for (const smart_ptr<I_ENode>& argument : *mArguments) RefuseAggregateInStatement(argument);
    for (smart_ptr<I_ENode>& argument : *mArguments)
        if (smart_ptr<I_ENode> prepared = argument->Prepare(env)) argument = prepared;
}

RunSignal Node_CallProcedureDef::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) {
    I_DatabaseEx& database = DatabaseOf(*env);
    const String name = StringFromUTF8(mName);
    const smart_ptr<I_StoredProcedure> procedure = database.get_StoredProcedure(name);
    if (!procedure) throw xStoredProcedureError(kor::err::kProcedureNotFound, name);
    // Held for the whole call: the body stays alive when the procedure is dropped or replaced
    // while it runs.
    smart_ptr<ProcedureBody> body(dynamic_cast<ProcedureBody*>(procedure->get_SqlObject().get()));
    if (!body) body = CompileProcedure(*env, *procedure);
    // One statement to its caller: a call that fails leaves the tables as they were.
    return CallAllOrNothing([&] { return body->Call(*mArguments, env, explain); });
}

void Node_CallProcedureDef::Dump(I_OStream& stream) {
    DumpLine(stream, "CallProcedure");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, StringFromUTF8(mName));
    DumpIndentGuard deeper(stream);
    for (const smart_ptr<I_ENode>& argument : *mArguments)
        DumpNodeAndRelease(stream, query_interface<I_Node>(argument.get()));
}

}  // namespace kor::ksql
