#pragma once

#include <vector>

#include "kor/field.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"

namespace kor {
class I_ENode;
class I_Table;
}  // namespace kor

namespace kor::ksql {

class ENode_Const_Bind;

// The value types whose fields keep their data as a large object (BLOB, Picture and the two
// reserved large-object codes); Text keeps its data as ordinary text.
constexpr bool IsBlobKind(VALUE_TYPE type) noexcept {
    return type == kTypeBLOB || type == kTypePicture || type == 26 || type == 27;
}
constexpr bool IsBinaryKind(VALUE_TYPE type) noexcept { return type == kTypeFixedBinary || type == kTypeVarBinary; }

// True when some field of the list, or of the table when the list is null, is of a BLOB kind.
bool HasBlobFields(const I_Table& table);

// Writes the result of `expression`, evaluated on the record in the buffers, into `field` of
// the record buffer. A BLOB-kind field takes the bytes of a binary result or of a BLOB-kind
// or binary column, or the whole text as UTF-16LE; a binary field the bytes of a binary
// result or of such a column, or those that the text's hexadecimal digits give (any other
// text is refused with 0x62507); any other field the result converted to its kind of value. A NULL result makes the
// field NULL on every path. A calculated field takes only NULL: any other value is refused
// with 0x80504, or 0x80512 for an AUTOINCREMENT field. `kind` says whether the field keeps its previous value for an
// update.
void WriteExpressionToField(I_Field& field, I_ENode& expression, EChangeKind kind);

// Stores the result of `expression`, evaluated for `recID`, in `value`: a binary value takes
// the bytes that a binary column would, any other value what `WriteResultInRange` gives.
void EvaluateIntoValue(const smart_ptr<I_Value>& value, I_ENode& expression, RecID recID);

// The two steps of that write, for a row whose values must all be read before its record
// buffer is blanked: `Take` evaluates, `Put` writes what it took.
class ExpressionWriter {
public:
    explicit ExpressionWriter(smart_ptr<I_Field> target);

    void Take(I_ENode& expression);
    void Put(EChangeKind kind);
    // Whether the last `Take` met DEFAULT, which `Put` writes as the field's default.
    bool get_TookDefault() const noexcept { return mDefault; }

private:
    enum class Kind { kValue, kBlob, kBinary };

    // Whether `bound` is a text that the value takes as it stands.
    bool TakesText(I_Value& bound);

    smart_ptr<I_Field> mTarget;
    Kind mKind;
    bool mDefault = false;
    bool mNull = true;
    bool mCalculated = false;  // the target computes its value and takes only NULL
    smart_ptr<I_Value> mValue;
    std::vector<u8> mBytes;
    // A bound number of the value's own type, not NULL, is written as it stands: evaluating it
    // into the value would give the same number. `mTaken` is that value object, from `Take`
    // to `Put`.
    bool mTakesBound = false;  // numbers of the value's type survive the evaluation exactly
    // A text value of UTF-16 units takes a bound text of UTF-16 units as it stands, when the
    // text fits its room; `mSeenText` is the bound value object last looked at.
    bool mTakesBoundText = false;
    smart_ptr<I_Value> mSeenText;
    bool mSeenTextUTF16 = false;
    VALUE_TYPE mValueType = kTypeEmpty;
    smart_ptr<I_ENode> mSeen;  // the expression last taken, and whether it is a bound value
    ENode_Const_Bind* mBound = nullptr;
    I_Value* mTaken = nullptr;
};

// The field takes its default value, or NULL when it has none.
void WriteDefaultToField(I_Field& field, EChangeKind kind);

// Copies one column of a source row into a target field. The value is taken out of the
// source first, so that a source reading the target's own record buffer is not disturbed by
// the write. A BLOB-kind target needs a BLOB-kind source, else 0x22501.
class ColumnCopier {
public:
    ColumnCopier(smart_ptr<I_Field> source, smart_ptr<I_Field> target);

    // Reads the source field's current value.
    void Take();
    // Writes what `Take` read into the target field.
    void Put(EChangeKind kind);

private:
    smart_ptr<I_Field> mSource;
    smart_ptr<I_Field> mTarget;
    bool mBlob;
    bool mNull = true;
    smart_ptr<I_Value> mValue;
    std::vector<u8> mBytes;
};

}  // namespace kor::ksql
