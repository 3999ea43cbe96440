/*
 * Cuts, pads and repeats texts for SQL, with LEFT and RIGHT, LPAD and RPAD, and HEAD and TAIL each
 * sharing one template. Compute fills a result that the base hands over empty: returning true
 * without writing gives the empty text, returning false gives NULL. Argument texts arrive as views
 * that reading another argument may overwrite, so a node reads its text last or copies it first.
 * ComputeMaxLength and ComputeLengthState bound what Compute writes, so a change to one has to be
 * carried into the others.
 */
#include "expressions/functions/strings/slicing_functions.h"

#include <algorithm>
#include <limits>

#include "kshared/text/whole_characters.h"
#include "search/predicates/logical_predicates.h"

namespace kor {

namespace {

// A bound for buffers, held within what a 32-bit length can say.
u32 ClampLength(u64 length) noexcept {
    // Callers add and multiply in 64 bits first: 100000 units repeated 100000 times make
    // 10000000000, which is held at 4294967295 instead of wrapping to a smaller bound.
    return static_cast<u32>(std::min<u64>(length, std::numeric_limits<u32>::max()));
}

// Counts below zero act as zero; a plain cast would turn -1 into 4294967295.
u32 NonNegative(i32 count) noexcept { return count > 0 ? static_cast<u32>(count) : 0; }

}  // namespace

template <bool FromEnd>
ENode_Func_Edge<FromEnd>::ENode_Func_Edge() noexcept {
    put_Name(FromEnd ? "RIGHT" : "LEFT");
    put_Limits(2, 2);
}

template <bool FromEnd>
bool ENode_Func_Edge<FromEnd>::Compute(RecID recID, std::u16string& result) {
    // The count is read first: the text's view stays good only until another argument is read,
    // which may evaluate the same node again.
    const std::optional<i32> count = ArgCount(2, recID);
    if (!count) return false;
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    // Held to the text's size, so that the subtraction for RIGHT cannot wrap: a count of 9 on 4
    // units keeps 4 and starts at 0.
    const size_t kept = std::min(text->size(), static_cast<size_t>(NonNegative(*count)));
    if constexpr (FromEnd) {
        result.assign(text->substr(WholeStart(text->data(), text->size(), text->size() - kept)));
    } else {
        result.assign(text->substr(0, WholeEnd(text->data(), text->size(), kept)));
    }
    return true;
}

template <bool FromEnd>
u32 ENode_Func_Edge<FromEnd>::ComputeMaxLength(RecID recID) {
    // A constant count narrows the bound: 3 on a text of up to 10 units gives 3. A varying or NULL
    // count leaves the bound of s.
    const u32 whole = ENode_Func_String::ComputeMaxLength(recID);
    const std::optional<i32> count = ConstantCount(2);
    if (!count) return whole;
    return std::min(NonNegative(*count), whole);
}

// The header declares these instances extern and the member bodies are only here, so without these
// lines code that uses LEFT or RIGHT would not link.
template class ENode_Func_Edge<false>;
template class ENode_Func_Edge<true>;

ENode_Func_SubStr::ENode_Func_SubStr() noexcept {
    put_Name("SUBSTR");
    put_Limits(2, 3);
}

ENode_Func_SubStr::ENode_Func_SubStr(smart_ptr<I_ENode> text, smart_ptr<I_ENode> position, smart_ptr<I_ENode> count)
    : ENode_Func_String(std::move(text), std::move(position)) {
    put_Name("SUBSTR");
    put_Limits(2, 3);
    // Compute tells the two forms apart by the argument count alone, so a null node must not be
    // added as a third argument.
    if (count) AddArgument(std::move(count));
}

bool ENode_Func_SubStr::Compute(RecID recID, std::u16string& result) {
    // Every argument is read, so that a NULL among them gives NULL; the text last, as its view
    // stays good only until another argument is read.
    const std::optional<i32> position = ArgCount(2, recID);
    if (!position) return false;
    size_t count = std::u16string_view::npos;
    if (get_ArgumentCount() == 3) {
        const std::optional<i32> k = ArgCount(3, recID);
        if (!k) return false;
        count = NonNegative(*k);
    }
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    // These cases give the empty text, not NULL: result is still empty and true is returned.
    if (*position < 1 || count == 0) return true;
    const size_t from = static_cast<size_t>(*position) - 1;
    if (from >= text->size()) return true;
    // The count is compared with what is left before it is added, because from + npos would wrap.
    // On 'abcdef', position 3 and count 2 give from 2 and end 4, so 'cd'.
    const size_t end = count >= text->size() - from ? text->size() : from + count;
    const size_t start = WholeStart(text->data(), text->size(), from);
    const size_t stop = WholeEnd(text->data(), text->size(), end);
    if (start < stop) result.assign(text->substr(start, stop - start));
    return true;
}

u32 ENode_Func_SubStr::ComputeMaxLength(RecID recID) {
    const u32 whole = ENode_Func_String::ComputeMaxLength(recID);
    if (!IsConstant()) return whole;
    const std::optional<i32> position = ConstantCount(2);
    if (!position) return whole;
    // Taken in 64 bits, as the lowest position minus 1 does not fit in 32. With a bound of 10,
    // position 3 skips 2 and leaves 8, and a constant count of 4 lowers that to 4. A position
    // below 1 gives 0, matching the empty text from Compute.
    const i64 skipped = static_cast<i64>(*position) - 1;
    const u32 rest = skipped < 0 || skipped >= whole ? 0 : whole - static_cast<u32>(skipped);
    if (get_ArgumentCount() < 3) return rest;
    const std::optional<i32> count = ConstantCount(3);
    return count ? std::min(NonNegative(*count), rest) : rest;
}

ENode_Func_Insert::ENode_Func_Insert() noexcept {
    put_Name("Insert");
    put_Limits(4, 4);
}

bool ENode_Func_Insert::Compute(RecID recID, std::u16string& result) {
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    result.assign(*text);
    const std::optional<i32> position = ArgCount(2, recID);
    if (!position) return false;
    const std::optional<i32> count = ArgCount(3, recID);
    if (!count) return false;
    const std::optional<std::u16string_view> inserted = ArgText(4, recID);
    if (!inserted) return false;
    // The place has to be on a unit of s: position 4 on 'abc' leaves it unchanged, so nothing can
    // be appended. The arguments have all been read by now, so a NULL among them has already given
    // NULL.
    if (*position < 1 || static_cast<size_t>(*position) > result.size() || *count < 0) return true;
    // Neither the place nor the cut of t falls inside a character.
    const size_t before = WholeStart(result.data(), result.size(), static_cast<size_t>(*position) - 1);
    const size_t taken = std::min(static_cast<size_t>(*count), result.size() - before);
    result.insert(before, inserted->substr(0, WholeEnd(inserted->data(), inserted->size(), taken)));
    return true;
}

u32 ENode_Func_Insert::ComputeMaxLength(RecID recID) {
    const u64 whole = ENode_Func_String::ComputeMaxLength(recID);
    if (Argument(3).IsConstant()) {
        const std::optional<i32> count = ConstantCount(3);
        return ClampLength(whole + (count ? NonNegative(*count) : 0));
    }
    return ClampLength(whole + Argument(4).get_MaxLength(recID));
}

template <bool OnTheRight>
ENode_Func_Pad<OnTheRight>::ENode_Func_Pad() noexcept {
    put_Name(OnTheRight ? "RPAD" : "LPAD");
    put_Limits(3, 3);
}

template <bool OnTheRight>
bool ENode_Func_Pad<OnTheRight>::Compute(RecID recID, std::u16string& result) {
    const std::optional<i32> width = ArgCount(2, recID);
    if (!width) return false;
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    // Kept before the pad text is read, which may be the same node as s.
    const size_t textLength = text->size();
    result.assign(*text);
    const std::optional<std::u16string_view> pad = ArgText(3, recID);
    if (!pad) return false;
    // Tested only after s and the pad text are read, so a NULL pad gives NULL even for a width of
    // 0.
    if (*width <= 0) {
        result.clear();
        return true;
    }
    // The remainders by pad->size() below rely on the empty pad being turned away here.
    if (textLength >= static_cast<size_t>(*width) || pad->empty()) return true;
    // Width 7 with s 'ab' and pad 'xyz' misses 5 units, filled with 'xyzxy': LPAD gives 'xyzxyab'
    // and RPAD 'abxyzxy'.
    size_t missing = static_cast<size_t>(*width) - textLength;
    // The last repeat of the pad text ends on a whole character, a unit short if need be.
    if (IsLeadUnit((*pad)[(missing - 1) % pad->size()])) --missing;
    ReserveResult(result, static_cast<u64>(*width), LengthOfCount(*width));
    // Room for the padding beside s, filled with the pad text over and over.
    const size_t at = OnTheRight ? textLength : 0;
    if constexpr (OnTheRight)
        result.resize(textLength + missing);
    else
        result.insert(size_t{0}, missing, u' ');
    for (size_t i = 0; i < missing; ++i) result[at + i] = (*pad)[i % pad->size()];
    return true;
}

template <bool OnTheRight>
u32 ENode_Func_Pad<OnTheRight>::ComputeMaxLength(RecID recID) {
    const u32 whole = ENode_Func_String::ComputeMaxLength(recID);
    const i32 width = Argument(2).get_Long(recID);
    return std::max(NonNegative(width), whole);
}

template <bool OnTheRight>
void ENode_Func_Pad<OnTheRight>::ComputeLengthState() {
    TakeFirstLengthState();
    // A width that varies by record gives no fixed length, even if s has one.
    if (!Argument(2).IsConstant()) mLengthState = kLengthUnbounded;
}

template class ENode_Func_Pad<false>;
template class ENode_Func_Pad<true>;

ENode_Func_Repeat::ENode_Func_Repeat() noexcept {
    put_Name("REPEAT");
    put_Limits(2, 2);
}

bool ENode_Func_Repeat::Compute(RecID recID, std::u16string& result) {
    const std::optional<i32> count = ArgCount(2, recID);
    if (!count) return false;
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    // An empty text is answered here, which spares up to 2147483647 appends of nothing.
    if (*count <= 0 || text->empty()) return true;
    ReserveResult(result, static_cast<u64>(text->size()) * static_cast<u64>(*count), LengthOfCount(*count));
    for (i32 i = 0; i < *count; ++i) result.append(*text);
    return true;
}

u32 ENode_Func_Repeat::ComputeMaxLength(RecID recID) {
    const u64 whole = ENode_Func_String::ComputeMaxLength(recID);
    const i32 count = Argument(2).get_Long(recID);
    return ClampLength(whole * NonNegative(count));
}

void ENode_Func_Repeat::ComputeLengthState() {
    TakeFirstLengthState();
    if (!Argument(2).IsConstant()) mLengthState = kLengthUnbounded;
}

ENode_Func_Space::ENode_Func_Space() noexcept {
    put_Name("SPACE");
    put_Limits(1, 1);
}

bool ENode_Func_Space::Compute(RecID recID, std::u16string& result) {
    const std::optional<i32> count = ArgCount(1, recID);
    if (!count) return false;
    if (*count <= 0) return true;
    ReserveResult(result, static_cast<u64>(*count), LengthOfCount(*count));
    result.assign(static_cast<size_t>(*count), u' ');
    return true;
}

u32 ENode_Func_Space::ComputeMaxLength(RecID recID) { return NonNegative(Argument(1).get_Long(recID)); }

void ENode_Func_Space::ComputeLengthState() {
    mLengthState = Argument(1).IsConstant() ? kLengthFixed : kLengthUnbounded;
}

template <bool AfterRun>
ENode_Func_Run<AfterRun>::ENode_Func_Run() noexcept {
    put_Name(AfterRun ? "TAIL" : "HEAD");
    put_Limits(2, 2);
}

template <bool AfterRun>
smart_ptr<I_ENode> ENode_Func_Run<AfterRun>::Prepare(Environment* environment) {
    ENode_Func_String::Prepare(environment);
    // A set written not(text) stands for the characters outside the text.
    auto* negation = dynamic_cast<ENode_Pred_Not*>(&Argument(2));
    // The node inside the NOT takes its place as argument 2, so Compute reads the set's text and
    // not a truth value. The flag is not cleared here, so preparing again, with the NOT already
    // gone, keeps the set negated.
    if (negation != nullptr && negation->get_ArgumentCount() == 1) {
        mNegatedSet = true;
        put_Argument(2, negation->get_Child(1));
    }
    return nullptr;
}

template <bool AfterRun>
bool ENode_Func_Run<AfterRun>::Compute(RecID recID, std::u16string& result) {
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    result.assign(*text);
    const std::optional<std::u16string_view> set = ArgText(2, recID);
    if (!set) return false;
    // The run ends at the first character that fails the test: on 'aab1' with the set 'ab' it is 3
    // units, so HEAD gives 'aab' and TAIL '1'. The set not('1') gives the same split.
    const size_t run = LeadingRun(result, *set, mNegatedSet);
    if constexpr (AfterRun)
        result.erase(0, run);
    else
        result.resize(run);
    return true;
}

template class ENode_Func_Run<false>;
template class ENode_Func_Run<true>;

std::span<const BuiltinFunction> SlicingFunctions() noexcept {
    // The argument counts repeat the put_Limits of each constructor, so both places change
    // together. The array is static because the returned span points into it.
    static constexpr BuiltinFunction kTable[] = {
        {"left", 2, 2, &MakeFunctionNode<ENode_Func_Left>},     {"right", 2, 2, &MakeFunctionNode<ENode_Func_Right>},
        {"substr", 2, 3, &MakeFunctionNode<ENode_Func_SubStr>}, {"insert", 4, 4, &MakeFunctionNode<ENode_Func_Insert>},
        {"space", 1, 1, &MakeFunctionNode<ENode_Func_Space>},   {"repeat", 2, 2, &MakeFunctionNode<ENode_Func_Repeat>},
        {"lpad", 3, 3, &MakeFunctionNode<ENode_Func_LPad>},     {"rpad", 3, 3, &MakeFunctionNode<ENode_Func_RPad>},
        {"head", 2, 2, &MakeFunctionNode<ENode_Func_Head>},     {"tail", 2, 2, &MakeFunctionNode<ENode_Func_Tail>},
    };
    return kTable;
}

}  // namespace kor
