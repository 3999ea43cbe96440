/*
 * Implements the shared behaviour of expression nodes that own arguments, with most tree questions
 * answered by asking the arguments and combining their replies. Constructors and edits only shape
 * the argument list; Prepare then walks down the tree, checks the count, lets arguments replace
 * themselves and clears what was cached about kind, collation, field and length. Evaluation leaves
 * its NULL state in mIsNull, so a getter has to run before IsNull is asked. FlattenNested and
 * FoldConstantArguments rewrite the list for operators whose rules allow it. Destruction and
 * flattening use explicit stacks in place of recursion, whereas Prepare recurses under a
 * per-thread depth limit.
 */
#include "expressions/function_node.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "expressions/constants.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "kshared/io/stream.h"
#include "kshared/text/number_text.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value_factory.h"
#include "kshared/values/value_string.h"

namespace kor {

namespace {

// Keeps null pointers out of mArguments, which the loops over arguments dereference without a
// check.
smart_ptr<I_ENode> OrPlaceholder(smart_ptr<I_ENode> node) {
    if (node) return node;
    return smart_ptr<I_ENode>(new ENode(kNodeOther));
}

// Arguments of nodes being destroyed while an outer destructor runs. The outer one releases
// them one by one, so that tearing down a deep chain does not recurse.
thread_local std::vector<smart_ptr<I_ENode>>* tPendingRelease = nullptr;

// Number of Prepare calls now nested on this thread; it returns to 0 once the outermost one ends,
// also by an exception.
thread_local u32 tPrepareDepth = 0;

class PrepareDepthGuard {
public:
    PrepareDepthGuard() {
        // The test comes before the increment: a constructor that throws gets no destructor call,
        // so counting first would leave the depth one too high for good. With the limit at 8192,
        // level 8192 still passes and level 8193 throws.
        if (tPrepareDepth >= kMaxExpressionDepth)
            throw xFeatureError(err::kFeatureNotSupported, String("Expression nested too deeply"),
                                String(ToUCharPtr(kMaxExpressionDepth)));
        ++tPrepareDepth;
    }
    ~PrepareDepthGuard() { --tPrepareDepth; }
    PrepareDepthGuard(const PrepareDepthGuard&) = delete;
    PrepareDepthGuard& operator=(const PrepareDepthGuard&) = delete;
};

// A value of `type` that is NULL, or not nullable and ready for the result.
smart_ptr<I_Value> MakeNumber(VALUE_TYPE type, bool isNull) {
    smart_ptr<I_Value> value = type == kTypeDate || type == kTypeTime || type == kTypeDateTime
                                   ? internal::CreateValue(type, isNull ? kValueNullable : kValueFlagsNone, nullptr)
                                   : internal::CreateValue(type, isNull ? kValueNullable : kValueFlagsNone);
    if (isNull) value->put_IsNull(true);
    return value;
}

}  // namespace

// The constructors taking single nodes do not test the count; Prepare does, by which time a
// subclass has been able to set its limits.
ENode_Func::ENode_Func(smart_ptr<I_ENode> a1) : ENode(kNodeFunction) {
    mArguments.reserve(1);
    mArguments.push_back(OrPlaceholder(std::move(a1)));
}

ENode_Func::ENode_Func(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2) : ENode(kNodeFunction) {
    mArguments.reserve(2);
    mArguments.push_back(OrPlaceholder(std::move(a1)));
    mArguments.push_back(OrPlaceholder(std::move(a2)));
}

ENode_Func::ENode_Func(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3) : ENode(kNodeFunction) {
    mArguments.reserve(3);
    mArguments.push_back(OrPlaceholder(std::move(a1)));
    mArguments.push_back(OrPlaceholder(std::move(a2)));
    mArguments.push_back(OrPlaceholder(std::move(a3)));
}

ENode_Func::ENode_Func(smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments, const char* name) : ENode(kNodeFunction) {
    // The name must be set first, since put_Arguments reports it when it refuses the count. The
    // limits still have their defaults of 0 and 0xFFFF here, because no subclass constructor has
    // run yet.
    mName = name;
    put_Arguments(std::move(arguments));
}

ENode_Func::~ENode_Func() {
    // A destructor further out on this thread is already draining its list, so this node only
    // hands its arguments over and returns. Stack use then stays flat however deep the chain is.
    if (tPendingRelease != nullptr) {
        for (smart_ptr<I_ENode>& argument : mArguments) tPendingRelease->push_back(std::move(argument));
        return;
    }
    std::vector<smart_ptr<I_ENode>> pending(std::move(mArguments));
    tPendingRelease = &pending;
    while (!pending.empty()) {
        // The pointer is moved out and its slot popped before the release, because releasing the
        // node may push its own arguments onto this same vector and reallocate it.
        smart_ptr<I_ENode> last = std::move(pending.back());
        pending.pop_back();
        last.reset();
    }
    // Must be cleared before the local vector dies; otherwise the next node destroyed on this
    // thread would push into a vector that no longer exists.
    tPendingRelease = nullptr;
}

void ENode_Func::CheckCount(u32 count, const char* shown) const {
    const String name(shown != nullptr ? shown : "");
    // Both limits are inclusive: a count equal to the minimum or the maximum is accepted.
    if (count < mMinCount) throw xMethodError(err::kTooFewArguments, name, String(ToUCharPtr(mMinCount)));
    if (count > mMaxCount) throw xMethodError(err::kTooManyArguments, name, String(ToUCharPtr(mMaxCount)));
}

void ENode_Func::put_Arguments(smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments) {
    // A null list counts as an empty one, which passes only where the minimum is 0.
    const u32 count = arguments ? arguments->get_Count() : 0;
    CheckCount(count, mName);
    std::vector<smart_ptr<I_ENode>> fresh;
    fresh.reserve(count);
    if (arguments)
        for (const smart_ptr<I_ENode>& argument : *arguments) fresh.push_back(OrPlaceholder(argument));
    // The swap comes last, after the count check and the allocations, so an exception before it
    // leaves the old arguments in place. The replaced ones are released when fresh goes out of
    // scope.
    mArguments.swap(fresh);
}

namespace {

constexpr const char* kDateArithmeticRefused =
    "arithmetic or a function of numbers on a date or time value; use dateadd(d, 'day', n) for a "
    "later or earlier date, datediff(a, b, 'day') for the days between two, or a part such as year(d)";

}  // namespace

void ENode_Func::RefuseDateAsNumber() {
    throw xFeatureError(err::kFeatureNotSupported, String(kDateArithmeticRefused));
}

ENode_Func::TextNumber ENode_Func::NumberOfText(I_ENode& argument, RecID recID) {
    const std::optional<SpelledNumber> number = ReadNumberOfText(argument, recID);
    // An empty result stands for NULL, and both forms of the number are then 0.
    mIsNull = !number;
    return number ? TextNumber{number->integer, number->real} : TextNumber{};
}

ENodeDataType ENode_Func::get_DataType() {
    // kDataUnknown doubles as the mark for not inferred yet, so the inference runs once and its
    // answer stays until Prepare resets it.
    if (mDataType == kDataUnknown) InferDataType();
    return mDataType;
}

void ENode_Func::InferDataType() {
    ENodeDataType kind = kDataInteger;
    for (const smart_ptr<I_ENode>& argument : mArguments) {
        const ENodeDataType own = argument->get_DataType();
        // The last match wins: a double followed by a text gives text, a text followed by a double
        // gives double. The range test depends on the order of the enumerators in ENodeDataType.
        if (own >= kDataDouble && own <= kDataTime) kind = own;
    }
    mDataType = kind;
}

// A node without arguments counts as constant, as all_of is true for an empty list.
bool ENode_Func::IsConstant() {
    // An aggregate answers for a group of rows, whatever its arguments, and says so itself; so
    // no node over one is constant either, and the test needs one pass over the tree.
    return std::all_of(mArguments.begin(), mArguments.end(), [](const auto& a) { return a->IsConstant(); });
}

smart_ptr<I_ENode> ENode_Func::get_Child(u32 position) {
    // Positions count from 1, and one out of range gives null, not an error.
    if (position < 1 || position > mArguments.size()) return nullptr;
    return mArguments[position - 1];
}

bool ENode_Func::IsAggregate() {
    return std::any_of(mArguments.begin(), mArguments.end(), [](const auto& a) { return a->IsAggregate(); });
}

u32 ENode_Func::get_JoinIndex() {
    // An argument without a join index must be constant to leave the others' index standing.
    // It is asked only when another argument has one: a run of operators over constants has
    // none at any level, and asking at every level would cost the square of its length.
    u32 shared = 0;
    // Marks arguments whose join index is 0, to be tested for constancy in the second loop.
    // Indexes 2, 0, 2 give 2 if the middle argument is constant and 0 if it is not; 2 and 3 give 0
    // at once.
    std::vector<bool> unplaced(mArguments.size());
    for (size_t i = 0; i < mArguments.size(); ++i) {
        const u32 own = mArguments[i]->get_JoinIndex();
        if (own == 0) {
            unplaced[i] = true;
        } else if (shared == 0) {
            shared = own;
        } else if (shared != own) {
            return 0;
        }
    }
    if (shared == 0) return 0;
    for (size_t i = 0; i < mArguments.size(); ++i)
        if (unplaced[i] && !mArguments[i]->IsConstant()) return 0;
    return shared;
}

smart_ptr<I_Table> ENode_Func::get_Table() {
    if (mArguments.empty()) return nullptr;
    smart_ptr<I_Table> candidate = mArguments.front()->get_Table();
    for (size_t i = 1; i < mArguments.size(); ++i) {
        I_ENode& argument = *mArguments[i];
        const smart_ptr<I_Table> own = argument.get_Table();
        if (own) {
            if (!argument.IsConstant()) return nullptr;
        } else if (candidate) {
            return nullptr;
        }
    }
    return candidate;
}

void ENode_Func::BindAggregate(u32 first, u32 second) {
    for (const smart_ptr<I_ENode>& argument : mArguments) argument->BindAggregate(first, second);
}

void ENode_Func::put_AggregateInput(smart_ptr<I_Unknown> input) {
    for (const smart_ptr<I_ENode>& argument : mArguments) argument->put_AggregateInput(input);
}

void ENode_Func::put_AggregateOutput(smart_ptr<I_Unknown> output) {
    for (const smart_ptr<I_ENode>& argument : mArguments) argument->put_AggregateOutput(output);
}

bool ENode_Func::IsModified() {
    return std::any_of(mArguments.begin(), mArguments.end(), [](const auto& a) { return a->IsModified(); });
}

bool ENode_Func::RefersToField(smart_ptr<I_Field> field) {
    return std::any_of(mArguments.begin(), mArguments.end(), [&](const auto& a) { return a->RefersToField(field); });
}

smart_ptr<I_Field> ENode_Func::FindField() {
    // Every non-constant argument is asked, also after two have differed, so that one call
    // on the root fills the cache of every function node below it.
    smart_ptr<I_Field> found;
    // Tells "no argument seen yet" apart from "the first one had no field". Without it, a first
    // argument without a field followed by one on field F would answer F. Once found has become
    // null through a difference, it stays null.
    bool first = true;
    for (const auto& argument : mArguments) {
        if (argument->IsConstant()) continue;
        smart_ptr<I_Field> field = argument->FindField();
        if (first)
            found = std::move(field);
        else if (field != found)
            found = nullptr;
        first = false;
    }
    // A raw pointer that keeps nothing alive; it is valid as long as the leaves below hold the
    // field.
    mCachedField = found.get();
    return found;
}

// Answers from the cache alone, so it gives null until FindField has run, and again after each
// Prepare.
smart_ptr<I_Field> ENode_Func::get_Field() { return smart_ptr<I_Field>(mCachedField); }

I_Collator* ENode_Func::get_Collator() {
    // Only a collator that was found is remembered; a null outcome is worked out again on the next
    // call.
    if (mCollator != nullptr || mArguments.empty()) return mCollator;
    I_Collator* shared = mArguments.front()->get_Collator();
    for (size_t i = 1; i < mArguments.size(); ++i) {
        I_ENode& argument = *mArguments[i];
        if (argument.IsConstant()) continue;
        I_Collator* own = argument.get_Collator();
        if (shared == nullptr || shared == own || (own != nullptr && shared->IsEqual(own))) {
            shared = own;
        } else {
            shared = nullptr;
        }
    }
    mCollator = shared;
    return mCollator;
}

smart_ptr<I_ENode> ENode_Func::Prepare(Environment* environment) {
    PrepareDepthGuard depth;
    // Checked again here because AddArgument and RemoveArgument change the list without looking at
    // the limits.
    CheckCount(get_ArgumentCount(), mName);
    // An argument may return a node to stand in its place; null means that it stays. This node
    // returns null itself, so its parent keeps it.
    for (smart_ptr<I_ENode>& argument : mArguments)
        if (smart_ptr<I_ENode> replacement = argument->Prepare(environment)) argument = std::move(replacement);
    // What the arguments now are decides the kind, the collation and the length again, so a
    // tree prepared a second time answers for its new arguments.
    if (!mFixedDataType) mDataType = kDataUnknown;
    mCollator = nullptr;
    mCachedField = nullptr;
    mLengthState = kLengthNotComputed;
    get_LengthState();
    return nullptr;
}

bool ENode_Func::UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) {
    return std::all_of(mArguments.begin(), mArguments.end(), [&](const auto& a) { return a->UsesOnlyFields(fields); });
}

void ENode_Func::CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) {
    for (const smart_ptr<I_ENode>& argument : mArguments) argument->CollectFields(fields);
}

// Compares node identity, not content, and gives the first match; 0 means absent, which
// RemoveArgumentNode takes as nothing to do.
u32 ENode_Func::IndexOfArgument(smart_ptr<I_ENode> argument) {
    for (size_t i = 0; i < mArguments.size(); ++i)
        if (mArguments[i] == argument) return static_cast<u32>(i + 1);
    return 0;
}

void ENode_Func::RemoveArgumentNode(smart_ptr<I_ENode> argument) {
    if (const u32 position = IndexOfArgument(std::move(argument))) RemoveArgument(position);
}

void ENode_Func::RemoveArgument(u32 position) {
    if (position < 1 || position > mArguments.size()) return;
    // Later arguments move down by one position, so a caller removing several by position should
    // go from the last to the first.
    mArguments.erase(mArguments.begin() + (position - 1));
}

void ENode_Func::put_Argument(u32 position, smart_ptr<I_ENode> argument) {
    if (position < 1 || position > mArguments.size()) return;
    mArguments[position - 1] = OrPlaceholder(std::move(argument));
}

void ENode_Func::AddArgument(smart_ptr<I_ENode> argument) {
    // Room is reserved in steps of 3, 6, 12 and so on when starting from an empty list.
    if (mArguments.size() == mArguments.capacity()) mArguments.reserve(mArguments.empty() ? 3 : 2 * mArguments.size());
    mArguments.push_back(OrPlaceholder(std::move(argument)));
}

// Evaluates with record 0 and wraps the result in a value of the node's kind. In each case the
// getter runs before IsNull, since it is the getter that sets the flag.
smart_ptr<I_Value> ENode_Func::MakeValue() {
    switch (get_DataType()) {
        case kDataUnknown:
        case kDataInteger: {
            const i64 number = get_LLong(0);
            smart_ptr<I_Value> value = MakeNumber(kTypeLLong, IsNull());
            if (!IsNull()) value->put_LLong(number);
            return value;
        }
        case kDataDouble: {
            const double number = get_Double(0);
            smart_ptr<I_Value> value = MakeNumber(kTypeDouble, IsNull());
            if (!IsNull()) value->put_Double(number);
            return value;
        }
        case kDataString: {
            const std::optional<String> text = get_String(0, kNoLengthLimit);
            // A NULL text gets length 0 and is marked as NULL below, which keeps it distinct from
            // an empty text.
            smart_ptr<I_Value> value(new Value_string(text ? static_cast<u32>(text->length()) : 0, nullptr, !text));
            if (text) {
                value->put_String(*text);
            } else {
                value->put_IsNull(true);
            }
            return value;
        }
        case kDataDateTime: {
            const i64 packed = get_LLong(0);
            smart_ptr<I_Value> value = MakeNumber(kTypeDateTime, IsNull());
            if (!IsNull()) value->put_LLong(packed);
            return value;
        }
        case kDataDate: {
            // Dates and times are read through the 32-bit getter, while a DateTime needs the
            // 64-bit one.
            const i32 packed = get_Long(0);
            smart_ptr<I_Value> value = MakeNumber(kTypeDate, IsNull());
            if (!IsNull()) value->put_Long(packed);
            return value;
        }
        case kDataTime: {
            const i32 packed = get_Long(0);
            smart_ptr<I_Value> value = MakeNumber(kTypeTime, IsNull());
            if (!IsNull()) value->put_Long(packed);
            return value;
        }
    }
    return nullptr;
}

void ENode_Func::DumpHeader(I_OStream& stream) {
    DumpIndentation(stream);
    if (mName != nullptr) stream.WriteText(mName);
    stream.WriteText(" {join_index = ");
    stream.WriteUNumber(get_JoinIndex());
    stream.WriteText("}\n");
}

// An argument that does not offer I_Node is left out of the dump.
void ENode_Func::Dump(I_OStream& stream) {
    DumpHeader(stream);
    DumpIndentGuard deeper(stream);
    for (const smart_ptr<I_ENode>& argument : mArguments)
        if (smart_ptr<I_Node> node = query_interface<I_Node>(argument)) node->Dump(stream);
}

void ENode_Func::FlattenNested() {
    const MergeRule rule = get_MergeRule();
    // Code 0 means that the node does not merge, whatever its family.
    if (rule.family == EMergeFamily::kNone || rule.code == 0) return;
    const auto mergeable = [&rule](const smart_ptr<I_ENode>& node) {
        auto* function = dynamic_cast<ENode_Func*>(node.get());
        if (function == nullptr) return false;
        const MergeRule own = function->get_MergeRule();
        return own.family == rule.family && own.code == rule.code;
    };
    // Arguments still to place, last first, each with whether its position allows a merge.
    std::vector<std::pair<smart_ptr<I_ENode>, bool>> pending;
    const auto pushArguments = [&](const std::vector<smart_ptr<I_ENode>>& arguments) {
        // Pushed from last to first, so that popping yields the written order. With kFirstOnly
        // just the first argument may merge: (a - b) - c becomes a, b, c, while in a - (b - c) the
        // right side stays nested, as opening it would change the value.
        for (size_t i = arguments.size(); i-- > 0;)
            pending.emplace_back(arguments[i], rule.places == EMergePlaces::kAnywhere || i == 0);
    };
    pushArguments(mArguments);
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> merged(new ArrayOfSmartPtrs<I_ENode>(get_ArgumentCount()));
    bool changed = false;
    while (!pending.empty()) {
        auto [node, eligible] = std::move(pending.back());
        pending.pop_back();
        if (eligible && mergeable(node)) {
            // The cast holds because mergeable has already proved the type. The arguments are
            // copied, not moved, so the nested node stays intact for other owners, and node keeps
            // it alive meanwhile. A pushed first argument can merge in its turn, which carries the
            // flattening down the whole chain.
            pushArguments(static_cast<ENode_Func*>(node.get())->mArguments);
            changed = true;
        } else {
            merged->AddItem(std::move(node));
        }
    }
    // An unchanged list is left alone. A merged one passes through the count check, and if it is
    // too long the exception leaves the nested form standing.
    if (changed) put_Arguments(merged);
}

void ENode_Func::FoldConstantArguments() {
    const ENodeDataType kind = get_DataType();
    // Only these three kinds have a constant node built below; dates and times are not folded.
    if (kind != kDataInteger && kind != kDataDouble && kind != kDataString) return;
    const bool anyConstant =
        std::any_of(mArguments.begin(), mArguments.end(), [](const auto& a) { return a->IsConstant(); });
    if (!anyConstant) return;
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> folded(new ArrayOfSmartPtrs<I_ENode>(get_ArgumentCount()));
    // A full copy of the list, put back on every path out of here, because mArguments is cut down
    // to the constants for the evaluation.
    std::vector<smart_ptr<I_ENode>> all(mArguments);
    // Going backwards keeps the lower indexes valid across erase, but collects the others in
    // reverse. For a + 2 + b + 3, folded gets b, a and mArguments keeps 2, 3; the result is b, a,
    // 5, so the operator must not depend on order.
    for (size_t i = mArguments.size(); i-- > 0;) {
        if (mArguments[i]->IsConstant()) continue;
        folded->AddItem(mArguments[i]);
        mArguments.erase(mArguments.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The new list will be the non-constant arguments plus one constant. With a minimum of 2, the
    // sum 2 + 3 would shrink to a single argument, so it is left as it was.
    if (folded->get_Count() + 1 < mMinCount) {
        mArguments.swap(all);
        return;
    }
    smart_ptr<ENode_Const> constant;
    try {
        switch (kind) {
            case kDataInteger:
                // The node evaluates itself over the constants alone. For a + 2 that is one
                // argument, so the getters of a folding class must cope with fewer arguments than
                // its minimum.
                constant = new ENode_Int(get_LLong(0));
                break;
            case kDataDouble:
                constant = new ENode_Double(get_Double(0));
                break;
            default: {
                const std::optional<String> text = get_String(0, kNoLengthLimit);
                constant = new ENode_Str(text ? *text : String());
                break;
            }
        }
    } catch (...) {
        // Whatever the evaluation met, the node keeps the arguments it had.
        mArguments.swap(all);
        throw;
    }
    // The flag still belongs to the evaluation just made; a NULL result must mark the constant,
    // which otherwise holds a plain 0 or an empty text.
    if (IsNull()) constant->SetNull();
    folded->AddItem(constant);
    // The original list returns before put_Arguments runs, so if that throws, the node still has
    // all its arguments and not only the constants.
    mArguments.swap(all);
    put_Arguments(folded);
}

}  // namespace kor
