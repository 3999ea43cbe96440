/*
 * Gives expression nodes their default behaviour: calls meant for a whole tree are passed on to
 * the children, and getters of values a node does not compute answer NULL. The text path centres
 * on CopyString: get_String calls it with growing buffers and then asks IsNull, so a node that
 * overrides CopyString gets get_String with it. Length questions go through get_LengthState, which
 * fills in the state and a fixed maximum when they are first needed. Free functions for comparing
 * kinds, copying text and dumping complete it.
 */
#include "expressions/enode_base.h"

#include <algorithm>
#include <cstring>

#include "fields/string_fields.h"
#include "kshared/text/whole_characters.h"
#include "kshared/values/range.h"

namespace kor {

namespace {

// The first buffer a text is read into when the node knows no useful maximum. A text that
// fills it is read again into one twice as large, so a low estimate never cuts a result.
constexpr u32 kFirstTextGuess = 64;
// An unbounded or huge maximum is no reason to take that much room before the text is seen.
constexpr u32 kLargestFirstGuess = 0x10000;
// One below the largest i32, so that `room + 1`, which counts the closing zero, still fits a
// signed length.
constexpr u32 kLargestText = 0x7FFFFFFE;

}  // namespace

void ENode::put_ValuesPresent(bool present) {
    const u32 count = get_ChildCount();
    // Children are numbered from 1, and an empty place is skipped.
    for (u32 i = 1; i <= count; ++i)
        if (smart_ptr<I_ENode> child = get_Child(i)) child->put_ValuesPresent(present);
}

void ENode::PositionOnRow(std::span<const RecID> rows) {
    const u32 count = get_ChildCount();
    for (u32 i = 1; i <= count; ++i)
        if (smart_ptr<I_ENode> child = get_Child(i)) child->PositionOnRow(rows);
}

i32 ENode::get_Long(RecID) { return NullResult<i32>(); }
i64 ENode::get_LLong(RecID) { return NullResult<i64>(); }
double ENode::get_Double(RecID) { return NullResult<double>(); }

UChar* ENode::CopyString(RecID, UChar* buffer, u32 capacity) {
    mIsNull = true;
    if (capacity > 0) buffer[0] = 0;
    return buffer;
}

std::optional<String> ENode::get_String(RecID recID, i32 limit) {
    const u32 cap = limit >= 0 ? static_cast<u32>(limit) : kLargestText;
    // No text may be returned, but the node is still evaluated so that NULL is told apart from an
    // empty text.
    if (cap == 0) {
        UChar none[1];
        CopyString(recID, none, 1);
        if (IsNull()) return std::nullopt;
        return String();
    }
    u32 room = std::min(std::clamp(get_MaxLength(recID), kFirstTextGuess, kLargestFirstGuess), cap);
    for (;;) {
        String text;
        UChar* buffer = text.getBuffer(static_cast<i32>(room));
        const UChar* end = CopyString(recID, buffer, room + 1);
        if (IsNull()) return std::nullopt;
        const u32 length = static_cast<u32>(end - buffer);
        if (length < room || room == cap) {
            text.releaseBuffer(static_cast<i32>(length));
            return text;
        }
        // Compares with half of `cap` so that doubling cannot pass it: with cap 100 and room 64,
        // the next room is 100, and it is the last.
        room = room > cap / 2 ? cap : room * 2;
    }
}

ELengthState ENode::get_LengthState() {
    if (mLengthState == kLengthNotComputed) ComputeLengthState();
    // A zero maximum stands for not yet computed; a maximum that truly is 0 is worked out again at
    // each call.
    if (mLengthState == kLengthFixed && mMaxLength == 0) mMaxLength = ComputeMaxLength(0);
    return mLengthState;
}

u32 ENode::get_MaxLength(RecID recID) {
    if (get_LengthState() != kLengthFixed) return ComputeMaxLength(recID);
    return mMaxLength;
}

u32 ENode::get_BufferLength(RecID recID) {
    const u32 length = get_MaxLength(recID);
    // Adds two units without wrapping: 0xFFFFFFFC gives 0xFFFFFFFE, and from 0xFFFFFFFD on the
    // answer stays 0xFFFFFFFF.
    return length >= 0xFFFFFFFDu ? 0xFFFFFFFFu : length + 2;
}

// `length` is written only for a text result that is not unbounded, so callers must not rely on it
// for other results.
VALUE_TYPE ENode::get_FieldType(u16& flag, u32& length) {
    flag = 1;
    switch (get_DataType()) {
        case kDataUnknown:
        case kDataInteger:
            return kTypeLLong;
        case kDataDouble:
            return kTypeDouble;
        case kDataString:
            if (get_LengthState() == kLengthUnbounded) return kTypeText;
            length = get_MaxLength(0);
            // A bound that no VARCHAR column holds comes of a huge count, which no text result
            // reaches: the column is a TEXT, and a value that long is refused where it is made.
            return length > KString::kLargestMaxLength ? kTypeText : kTypeString;
        case kDataDateTime:
            return kTypeDateTime;
        case kDataDate:
            return kTypeDate;
        case kDataTime:
            return kTypeTime;
    }
    return kTypeEmpty;
}

// Compares kinds and children only, so two leaves of one kind are equal here; a node with data of
// its own must override this to compare it.
bool ENode::IsEqual(smart_ptr<I_ENode> other) {
    if (!other || other->get_NodeKind() != get_NodeKind()) return false;
    const u32 count = get_ChildCount();
    if (other->get_ChildCount() != count) return false;
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_ENode> mine = get_Child(i);
        smart_ptr<I_ENode> theirs = other->get_Child(i);
        if (!mine || !theirs) {
            if (mine != theirs) return false;
            continue;
        }
        if (!mine->IsEqual(theirs)) return false;
    }
    return true;
}

ECompareType GetCompareType(u32 a, u32 b) noexcept {
    static constexpr ECompareType kTable[6][6] = {
        {kCompareAsInteger, kCompareAsDouble, kCompareAsDouble, kCompareAsInteger, kCompareAsInteger,
         kCompareAsInteger},
        {kCompareAsDouble, kCompareAsDouble, kCompareAsDouble, kCompareAsInteger, kCompareAsInteger, kCompareAsInteger},
        {kCompareAsDouble, kCompareAsDouble, kCompareAsString, kCompareAsInteger, kCompareAsInteger, kCompareAsInteger},
        {kCompareAsInteger, kCompareAsInteger, kCompareAsInteger, kCompareAsInteger, kCompareAsInteger,
         kCompareAsInteger},
        {kCompareAsInteger, kCompareAsInteger, kCompareAsInteger, kCompareAsInteger, kCompareAsInteger,
         kCompareAsInteger},
        {kCompareAsInteger, kCompareAsInteger, kCompareAsInteger, kCompareAsInteger, kCompareAsInteger,
         kCompareAsInteger},
    };
    // Keeps the table index in bounds, since kind 0 would wrap to a huge row. Kinds 3 and 1 read
    // kTable[2][0] and compare as doubles.
    if (a < 1 || a > 6 || b < 1 || b > 6) return kCompareNone;
    return kTable[a - 1][b - 1];
}

smart_ptr<Range> GetFirstRange(I_ENode& predicate) {
    const smart_ptr<ArrayOfSmartPtrs<Range>> ranges = predicate.BuildRanges();
    if (!ranges || ranges->get_IsEmpty()) return nullptr;
    return ranges->get_Item(1);
}

UChar* CopyTextToBuffer(const UChar* text, size_t length, UChar* buffer, u32 capacity) noexcept {
    // With no room even for the zero, nothing is written. Otherwise 10 units going into a capacity
    // of 5 copy at most 4, and the zero follows them.
    if (capacity == 0) return buffer;
    // A cut by the buffer keeps whole characters.
    const size_t count = text == nullptr ? 0 : WholeEnd(text, length, std::min<size_t>(length, capacity - 1));
    if (count > 0) std::memcpy(buffer, text, count * sizeof(UChar));
    buffer[count] = 0;
    return buffer + count;
}

void DumpENodeArray(I_OStream& stream, const ArrayOfSmartPtrs<I_ENode>& nodes) {
    for (const smart_ptr<I_ENode>& node : nodes) DumpNodeAndRelease(stream, query_interface<I_Node>(node));
}

}  // namespace kor
