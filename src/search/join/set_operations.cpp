#include "search/join/set_operations.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fields/checked_field_value.h"
#include "fields/string_fields.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/blob.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_string.h"

namespace kor {

namespace {

// ---------------------------------------------------------------------------------------------
// Result columns

// The place of a type among the types of its value category that hold more or fewer values;
// types of one place hold the same values.
int Width(VALUE_TYPE type) {
    switch (type) {
        case kTypeBoolean:
        case kTypeUShort:
        case kTypeFloat:
        case kTypeString:
        case kTypeVarChar:
            return 1;
        case kTypeByte:
        case kTypeUMedium:
        case kTypeULong:
        case kTypeRecID:
        case kTypeObjectPtr:
        case kTypeDouble:
        case kTypeText:
            return 2;
        case kTypeShort:
        case kTypeULLong:
            return 3;
        case kTypeMedium:
        case kTypeLong:
            return 4;
        case kTypeLLong:
        case kTypeOID:
            return 5;
        default:
            return 0;
    }
}

// The wider of two types of one category, the left one when both hold the same values. The
// pseudo-field types become the plain numbers they hold, and a VarChar too short for the
// longer column a String, which has no limit.
VALUE_TYPE ResultType(VALUE_TYPE left, VALUE_TYPE right, u32 maxLength) {
    const VALUE_TYPE type = Width(right) > Width(left) ? right : left;
    switch (type) {
        case kTypeRecID:
        case kTypeObjectPtr:
            return kTypeULong;
        case kTypeOID:
            return kTypeLLong;
        case kTypeVarChar:
            return maxLength > KVarChar::kMaxChars ? kTypeString : kTypeVarChar;
        default:
            return type;
    }
}

smart_ptr<PropertyContainer> MakeResultFieldProperties(VALUE_TYPE type, const smart_ptr<I_Field>& left,
                                                       const smart_ptr<I_Field>& right) {
    const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    switch (type) {
        case kTypeString:
        case kTypeVarChar:
        case kTypeFixedBinary:
        case kTypeVarBinary:
            if (const u32 length = std::max(left->get_MaxLength(), right->get_MaxLength()); length != 0)
                properties->Add(new Prop_MaxLen(length));
            break;
        case kTypeBLOB:
        case kTypeText:
        case kTypePicture: {
            // Only a BLOB-kind column has a segment size: a Text result over a String column
            // takes the other column's.
            u32 segment = 0;
            for (const smart_ptr<I_Field>& field : {left, right})
                if (const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(field))
                    segment = std::max(segment, blob->get_SegmentSize());
            if (segment != 0) properties->Add(new Prop_SegmentSize(segment));
            break;
        }
        default:
            break;
    }
    return properties;
}

String ColumnNumber(u32 column) { return String(std::to_string(column).c_str()); }

String Columns(u32 count) { return ColumnNumber(count) + (count == 1 ? u" column" : u" columns"); }

String TypeWord(const I_Field& field) {
    const char* keyword = GetInternalTypeCodeString(field.get_Type());
    return String(keyword != nullptr ? keyword : TypeCodeName(field.get_Type()));
}

// ---------------------------------------------------------------------------------------------
// Rows held in memory

// How the cells of a column are kept and ordered.
enum class ECellKind : u8 {
    kSigned,    // signed integers, dates and date-times: their number
    kUnsigned,  // unsigned integers and times
    kReal,      // the bits of the double
    kText,      // the code units, in the column's text store
    kBytes,     // the data of a BLOB or Picture field, in the column's byte store
    kOther,     // a copy of the value: binary values
};

ECellKind CellKindOf(VALUE_CATEGORY category) {
    switch (category) {
        case kCategorySigned:
        case kCategoryDate:
        case kCategoryDateTime:
            return ECellKind::kSigned;
        case kCategoryUnsigned:
        case kCategoryTime:
            return ECellKind::kUnsigned;
        case kCategoryReal:
            return ECellKind::kReal;
        case kCategoryString:
            return ECellKind::kText;
        case kCategoryLargeObject:
            return ECellKind::kBytes;
        default:
            return ECellKind::kOther;
    }
}

// One value of a row: the number, or where the text, the bytes or the copy is kept.
struct Cell {
    u64 bits = 0;
    u32 length = 0;  // a text's code units, the bytes of data
    bool isNull = false;
};

// The cells of one column of one operand, a row each, and a value of the operand column's
// type that carries a cell into the result.
//
// The value of a BLOB or Picture field names a chain of the field's own segment file, which
// means nothing to another field: such a column's cells are the data, read through the field.
struct ColumnCells {
    std::vector<Cell> cells;
    std::u16string text;
    std::vector<u8> bytes;
    std::vector<smart_ptr<I_Value>> copies;
    smart_ptr<I_Value> carrier;
    smart_ptr<I_FldBlob> data;  // the operand's field, for BLOB-kind data
};

// What both operands' cells of a column share: how they are kept, the collator of the left
// column for texts, and the result column.
struct Column {
    ECellKind kind;
    smart_ptr<I_Localizable> settings;  // keeps the collator alive
    const I_Collator* collator = nullptr;
    smart_ptr<I_Field> result;
    smart_ptr<I_FldBlob> resultData;  // the result column, for BLOB-kind data
};

// Bytes in the order of binary values: byte by byte, then the shorter first.
int CompareBytes(const u8* a, u32 la, const u8* b, u32 lb) {
    const u32 common = std::min(la, lb);
    const int order = common != 0 ? std::memcmp(a, b, common) : 0;
    return order != 0 ? (order > 0) - (order < 0) : (la > lb) - (la < lb);
}

template <class T>
int ThreeWay(T a, T b) {
    return (a > b) - (a < b);
}

// Texts through the collator, or by code units without one or when it fails.
int CompareTexts(const I_Collator* collator, std::u16string_view a, std::u16string_view b) {
    if (a == b) return 0;  // the same units collate alike: repeats need no collator
    if (collator != nullptr) {
        TextStatus status = kTextOK;
        const i32 order =
            collator->Compare(a.data(), static_cast<i32>(a.size()), b.data(), static_cast<i32>(b.size()), status);
        if (!TextFailed(status)) return order;
    }
    return ThreeWay(a.compare(b), 0);
}

// NaN, which no number is below or above, is put after every number, so that the rows have
// one order and NaNs are repeats of each other.
int CompareReals(double a, double b) {
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN) return static_cast<int>(aNaN) - static_cast<int>(bNaN);
    return ThreeWay(a, b);
}

enum ESide : u8 { kLeft = 0, kRight = 1 };

struct RowRef {
    ESide side;
    u32 row;  // in the order the operand was read
};

// A row in its operand's order: the first column's cell as a number whose unsigned order is
// the cells' order, where the column holds numbers, so that most comparisons of the sort and
// the merge look at no more than this; rows it cannot tell apart are compared cell by cell.
struct OrderedRow {
    u64 key = 0;
    u32 row = 0;
    bool isValue = false;  // false for a NULL, which comes first
};

// The key of a number cell, the same for equal numbers of either operand; 0 for cells of the
// other kinds, which the key does not order.
u64 KeyOf(ECellKind kind, const Cell& cell) {
    constexpr u64 kSign = u64{1} << 63;
    switch (kind) {
        case ECellKind::kSigned:
            return cell.bits ^ kSign;
        case ECellKind::kUnsigned:
            return cell.bits;
        case ECellKind::kReal: {
            const double number = std::bit_cast<double>(cell.bits);
            if (std::isnan(number)) return ~u64{0};                           // after every number, as CompareReals
            const u64 bits = std::bit_cast<u64>(number == 0 ? 0.0 : number);  // -0 is 0
            return (bits & kSign) != 0 ? ~bits : bits | kSign;
        }
        default:
            return 0;
    }
}

bool IsNumberKind(ECellKind kind) {
    return kind == ECellKind::kSigned || kind == ECellKind::kUnsigned || kind == ECellKind::kReal;
}

// Both operands read into memory and each put in ascending row order, with the result table
// that the merges of the set operations fill.
class SetMerge {
public:
    SetMerge(I_Table& left, I_Table& right, I_TableEx& result);

    void Union();
    void Except(bool all);
    void Intersect(bool all);

private:
    void ReadRows(I_Table& table, const FieldList& fields, ESide side);
    void Sort(ESide side);
    // From column `first` (0-based) on.
    int Compare(RowRef a, RowRef b, size_t first = 0) const;
    int Compare(ESide sa, const OrderedRow& a, ESide sb, const OrderedRow& b) const;
    // The next left row against the next right one.
    int CompareNext(u32 i, u32 j) const { return Compare(kLeft, mOrder[kLeft][i], kRight, mOrder[kRight][j]); }
    int CompareCells(const Column& column, const ColumnCells& a, u32 ra, const ColumnCells& b, u32 rb) const;
    void Append(RowRef row);
    // Appends the row unless it equals the last row appended or passed over.
    void AppendDistinct(RowRef row);
    RowRef At(ESide side, u32 place) const { return {side, mOrder[side][place].row}; }

    I_TableEx& mResult;
    std::vector<Column> mColumns;
    std::vector<ColumnCells> mCells[2];  // by side, then column
    std::vector<OrderedRow> mOrder[2];   // by side: its rows in ascending order
    std::optional<RowRef> mLast;
};

// The checks of the column pairs and the result's columns, for every set operation.
struct Prepared {
    FieldList left, right, result;
};

Prepared PrepareSetOperation(I_Table& left, I_Table& right, I_TableEx& result, std::vector<Column>* columns) {
    Prepared prepared;
    const u16 n = left.get_FieldCount();
    if (right.get_FieldCount() < n) ThrowColumnCountsDiffer(n, right.get_FieldCount());
    for (u16 i = 1; i <= n; ++i) {
        const smart_ptr<I_Field> l = left.get_Field(i);
        const smart_ptr<I_Field> r = right.get_Field(i);
        if (!l) throw xInternalError(err::kInvalidParameter, "A set operation", "met an operand without its column");
        if (!r) ThrowColumnCountsDiffer(n, right.get_FieldCount());
        const smart_ptr<I_Value> lv = l->get_Value();
        const smart_ptr<I_Value> rv = r->get_Value();
        if (!lv || !rv) throw xInternalError(err::kInvalidParameter, "A set operation", "met a column without a value");
        if (lv->get_Category() != rv->get_Category())
            throw xFieldError(err::kFieldCategoriesDiffer, ColumnNumber(i),
                              String(u"its values are of different types, ") + TypeWord(*l) + u" and " + TypeWord(*r) +
                                  u"; CAST one side to the other's type");

        const VALUE_TYPE type =
            ResultType(l->get_Type(), r->get_Type(), std::max(l->get_MaxLength(), r->get_MaxLength()));
        // A copy of a RecID column is marked as holding copied RecIDs.
        const u16 flags = l->get_Type() == kTypeRecID ? kFieldNullable | kFieldRecIDMirror : kFieldNullable;
        const smart_ptr<I_Field> column =
            result.AddField(l->get_Name(), type, flags, MakeResultFieldProperties(type, l, r));
        if (!column) throw xInternalError(err::kInvalidParameter, "A set operation", "got no result column");

        prepared.left.AddItem(l);
        prepared.right.AddItem(r);
        prepared.result.AddItem(column);
        if (columns == nullptr) continue;
        Column& described =
            columns->emplace_back(Column{CellKindOf(lv->get_Category()), nullptr, nullptr, column, nullptr});
        if (described.kind == ECellKind::kBytes) {
            described.resultData = query_interface<I_FldBlob>(column);
            if (!described.resultData)
                throw xInternalError(err::kInvalidParameter, "A set operation", "got a result column without data");
        }
        if (described.kind != ECellKind::kText) continue;
        // The left column's collator, or the right one's when the left has none, as a text
        // value compares.
        for (const I_Value* value : {lv.get(), rv.get()}) {
            const auto* text = dynamic_cast<const Value_string*>(value);
            if (text == nullptr || text->get_Collator() == nullptr) continue;
            described.settings = text->get_Localizable();
            described.collator = text->get_Collator();
            break;
        }
    }
    return prepared;
}

SetMerge::SetMerge(I_Table& left, I_Table& right, I_TableEx& result) : mResult(result) {
    const Prepared prepared = PrepareSetOperation(left, right, result, &mColumns);
    ReadRows(left, prepared.left, kLeft);
    ReadRows(right, prepared.right, kRight);
    Sort(kLeft);
    Sort(kRight);
}

void SetMerge::ReadRows(I_Table& table, const FieldList& fields, ESide side) {
    const u32 count = table.get_RecordCount();
    std::vector<ColumnCells>& columns = mCells[side];
    columns.resize(mColumns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        columns[i].cells.reserve(count);
        if (mColumns[i].kind == ECellKind::kBytes)
            columns[i].data = query_interface<I_FldBlob>(fields.get_Item(i + 1));
        else if (mColumns[i].kind != ECellKind::kOther)
            columns[i].carrier = fields.get_Item(i + 1)->get_Value()->Clone(false);
    }
    u32 read = 0;
    for (bool on = count != 0 && table.FirstRecord(); on; on = read < count && table.NextRecord()) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const smart_ptr<I_Value> value = fields.get_Item(i + 1)->get_Value();
            ColumnCells& column = columns[i];
            Cell& cell = column.cells.emplace_back();
            cell.isNull = value->get_IsNull();
            if (mColumns[i].kind == ECellKind::kOther) {
                cell.bits = column.copies.size();
                column.copies.push_back(value->Clone(true));
                continue;
            }
            if (cell.isNull) continue;
            switch (mColumns[i].kind) {
                case ECellKind::kSigned:
                    cell.bits = static_cast<u64>(value->get_LLong());
                    break;
                case ECellKind::kUnsigned:
                    cell.bits = value->get_ULLong();
                    break;
                case ECellKind::kReal:
                    cell.bits = std::bit_cast<u64>(value->get_Double());
                    break;
                case ECellKind::kText: {
                    const u32 length = value->get_StringLength();
                    const size_t at = column.text.size();
                    column.text.resize(at + length + 1);
                    const UChar* end = value->get_String(column.text.data() + at, static_cast<i32>(length + 1));
                    cell.bits = at;
                    cell.length = static_cast<u32>(end - (column.text.data() + at));
                    column.text.resize(at + cell.length);
                    break;
                }
                case ECellKind::kBytes: {
                    // A large object that no field holds gives the bytes it carries.
                    const u32 size = column.data ? column.data->get_DataSize() : value->get_ByteLength();
                    const size_t at = column.bytes.size();
                    column.bytes.resize(at + size);
                    if (size != 0 && column.data)
                        column.data->ReadData(column.bytes.data() + at, size);
                    else if (size != 0)
                        std::memcpy(column.bytes.data() + at, value->begin(), size);
                    cell.bits = at;
                    cell.length = size;
                    break;
                }
                case ECellKind::kOther:
                    break;
            }
        }
        ++read;
    }
    mOrder[side].resize(read);
}

void SetMerge::Sort(ESide side) {
    std::vector<OrderedRow>& order = mOrder[side];
    for (u32 row = 0; row < order.size(); ++row) {
        order[row].row = row;
        if (mColumns.empty()) continue;
        const Cell& cell = mCells[side][0].cells[row];
        order[row].isValue = !cell.isNull;
        if (!cell.isNull) order[row].key = KeyOf(mColumns[0].kind, cell);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](const OrderedRow& a, const OrderedRow& b) { return Compare(side, a, side, b) < 0; });
}

int SetMerge::CompareCells(const Column& column, const ColumnCells& a, u32 ra, const ColumnCells& b, u32 rb) const {
    const Cell& x = a.cells[ra];
    const Cell& y = b.cells[rb];
    if (x.isNull || y.isNull) return static_cast<int>(y.isNull) - static_cast<int>(x.isNull);
    switch (column.kind) {
        case ECellKind::kSigned:
            return ThreeWay(static_cast<i64>(x.bits), static_cast<i64>(y.bits));
        case ECellKind::kUnsigned:
            return ThreeWay(x.bits, y.bits);
        case ECellKind::kReal:
            return CompareReals(std::bit_cast<double>(x.bits), std::bit_cast<double>(y.bits));
        case ECellKind::kText:
            return CompareTexts(column.collator, std::u16string_view(a.text).substr(x.bits, x.length),
                                std::u16string_view(b.text).substr(y.bits, y.length));
        case ECellKind::kBytes:
            return CompareBytes(a.bytes.data() + x.bits, x.length, b.bytes.data() + y.bits, y.length);
        case ECellKind::kOther:
            return SmartCompare(a.copies[x.bits].get(), b.copies[y.bits].get());
    }
    return 0;
}

int SetMerge::Compare(ESide sa, const OrderedRow& a, ESide sb, const OrderedRow& b) const {
    if (a.isValue != b.isValue) return a.isValue ? 1 : -1;
    if (a.key != b.key) return a.key < b.key ? -1 : 1;
    // Equal keys of numbers are equal numbers, or two NULLs.
    const bool firstDecided = !a.isValue || IsNumberKind(mColumns[0].kind);
    return Compare(RowRef{sa, a.row}, RowRef{sb, b.row}, firstDecided ? 1 : 0);
}

int SetMerge::Compare(RowRef a, RowRef b, size_t first) const {
    for (size_t i = first; i < mColumns.size(); ++i)
        if (const int order = CompareCells(mColumns[i], mCells[a.side][i], a.row, mCells[b.side][i], b.row))
            return order;
    return 0;
}

void SetMerge::Append(RowRef row) {
    mResult.SetBlank(kKeepOldValue);
    for (size_t i = 0; i < mColumns.size(); ++i) {
        const ColumnCells& column = mCells[row.side][i];
        const Cell& cell = column.cells[row.row];
        if (mColumns[i].kind == ECellKind::kOther) {
            mColumns[i].result->put_Value(column.copies[cell.bits]);
            continue;
        }
        if (mColumns[i].kind == ECellKind::kBytes) {
            if (cell.isNull)
                mColumns[i].result->put_IsNull(true, kKeepOldValue);
            else
                mColumns[i].resultData->WriteData(column.bytes.data() + cell.bits, cell.length);
            continue;
        }
        I_Value& carrier = *column.carrier;
        if (cell.isNull) {
            carrier.put_IsNull(true);
        } else {
            switch (mColumns[i].kind) {
                case ECellKind::kSigned:
                    carrier.put_LLong(static_cast<i64>(cell.bits));
                    break;
                case ECellKind::kUnsigned:
                    carrier.put_ULLong(cell.bits);
                    break;
                case ECellKind::kReal:
                    carrier.put_Double(std::bit_cast<double>(cell.bits));
                    break;
                case ECellKind::kText: {
                    const UChar* text = column.text.data() + cell.bits;
                    carrier.put_String(text, text + cell.length);
                    break;
                }
                case ECellKind::kBytes:
                case ECellKind::kOther:
                    break;
            }
        }
        // A real goes over as the operand holds it, a NaN that a file brought too, as copies go.
        if (mColumns[i].kind == ECellKind::kReal)
            ValueForCopy(*mColumns[i].result, kKeepOldValue)->Assign(carrier);
        else
            mColumns[i].result->put_Value(column.carrier);
    }
    mResult.AddRecord();
}

void SetMerge::AppendDistinct(RowRef row) {
    const bool repeated = mLast && Compare(row, *mLast) == 0;
    mLast = row;
    if (!repeated) Append(row);
}

// Each step of the merges takes at least one row: at most as many steps as rows.

void SetMerge::Union() {
    const u32 l = static_cast<u32>(mOrder[kLeft].size());
    const u32 r = static_cast<u32>(mOrder[kRight].size());
    u32 i = 0;
    u32 j = 0;
    while (i < l || j < r) {
        // Of equal rows the right one goes first, and the left one is then a repeat.
        if (i == l || (j < r && CompareNext(i, j) >= 0))
            AppendDistinct(At(kRight, j++));
        else
            AppendDistinct(At(kLeft, i++));
    }
}

void SetMerge::Except(bool all) {
    const u32 l = static_cast<u32>(mOrder[kLeft].size());
    const u32 r = static_cast<u32>(mOrder[kRight].size());
    u32 i = 0;
    u32 j = 0;
    while (i < l) {
        const int order = j < r ? CompareNext(i, j) : -1;
        if (order > 0) {
            ++j;
        } else if (order == 0) {
            // The right row takes this left row away; in the distinct form every equal left
            // row goes, as a repeat of this one.
            mLast = At(kLeft, i++);
            ++j;
        } else if (all) {
            Append(At(kLeft, i++));
        } else {
            AppendDistinct(At(kLeft, i++));
        }
    }
}

void SetMerge::Intersect(bool all) {
    const u32 l = static_cast<u32>(mOrder[kLeft].size());
    const u32 r = static_cast<u32>(mOrder[kRight].size());
    u32 i = 0;
    u32 j = 0;
    while (i < l && j < r) {
        const int order = CompareNext(i, j);
        if (order < 0) {
            ++i;
        } else if (order > 0) {
            ++j;
        } else {
            if (all)
                Append(At(kRight, j));
            else
                AppendDistinct(At(kRight, j));
            ++i;
            ++j;
        }
    }
}

struct Operands {
    I_Table& left;
    I_Table& right;
    I_TableEx& result;
};

Operands Check(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right, const smart_ptr<I_TableEx>& result) {
    if (!left || !right || !result)
        throw xInternalError(err::kInvalidParameter, "A set operation", "needs two operands and a result table");
    return {*left, *right, *result};
}

// The rows of the operand in its own order, without holding them. Each result column copies
// the operand column's value as its own, the data of a BLOB-kind column included.
void CopyAllRows(I_Table& operand, I_TableEx& result, const FieldList& from, const FieldList& to) {
    const u32 count = operand.get_RecordCount();
    u32 copied = 0;
    for (bool on = count != 0 && operand.FirstRecord(); on; on = copied < count && operand.NextRecord()) {
        result.SetBlank(kKeepOldValue);
        for (u32 i = 1; i <= to.get_Count(); ++i) to.get_Item(i)->CopyValueFrom(from.get_Item(i));
        result.AddRecord();
        ++copied;
    }
}

}  // namespace

void ThrowColumnCountsDiffer(u32 left, u32 right) {
    throw xFieldError(err::kFieldCategoriesDiffer, ColumnNumber(std::min(left, right) + 1),
                      String(u"the left side gives ") + Columns(left) + u" and the right side " + Columns(right) +
                          u"; both sides must give as many");
}

void SetUnion(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result) {
    const Operands operands = Check(left, right, result);
    SetMerge(operands.left, operands.right, operands.result).Union();
}

void SetUnionAll(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result) {
    const Operands operands = Check(left, right, result);
    const Prepared prepared = PrepareSetOperation(operands.left, operands.right, operands.result, nullptr);
    CopyAllRows(operands.left, operands.result, prepared.left, prepared.result);
    CopyAllRows(operands.right, operands.result, prepared.right, prepared.result);
}

void SetExcept(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result) {
    const Operands operands = Check(left, right, result);
    SetMerge(operands.left, operands.right, operands.result).Except(false);
}

void SetExceptAll(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result) {
    const Operands operands = Check(left, right, result);
    SetMerge(operands.left, operands.right, operands.result).Except(true);
}

void SetIntersect(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result) {
    const Operands operands = Check(left, right, result);
    SetMerge(operands.left, operands.right, operands.result).Intersect(false);
}

void SetIntersectAll(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result) {
    const Operands operands = Check(left, right, result);
    SetMerge(operands.left, operands.right, operands.result).Intersect(true);
}

int CompareRows(const FieldList& fields, const ArrayOfSmartPtrs<I_Value>& row) {
    if (row.get_Count() == 0) return 1;
    const u32 n = std::min(fields.get_Count(), row.get_Count());
    for (u32 i = 1; i <= n; ++i) {
        const smart_ptr<I_Value> current = fields.get_Item(i)->get_Value();
        const I_Value* remembered = row.get_Item(i).get();
        if (!current || current->get_IsNull() || !remembered || remembered->get_IsNull()) return -100;
        if (const int order = SmartCompare(current.get(), remembered)) return order;
    }
    return 0;
}

}  // namespace kor
