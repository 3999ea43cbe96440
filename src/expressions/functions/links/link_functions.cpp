/*
 * Counts or aggregates the records that a link joins to the record of the current row. Preparation
 * resolves the named table, the link, the place in the FROM list, the field and the direction, in
 * that order, since each step uses what the earlier ones stored. At evaluation `SourceRecord`
 * chooses the record to start from, and the link then supplies a count or a set of linked records.
 * The value aggregates walk that set, skip NULL values and answer NULL when nothing is left, while
 * the count answers 0.
 */
#include "expressions/functions/links/link_functions.h"

#include <string>
#include <string_view>
#include <utility>

#include "expressions/environment/environment.h"
#include "expressions/fields/field_desc.h"
#include "expressions/functions/integer_wrap.h"
#include "expressions/result_kinds.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/link.h"
#include "kshared/base/exception.h"
#include "kshared/sets/array_set.h"
#include "kshared/text/number_text.h"
#include "kshared/text/text_services.h"
#include "kshared/values/type_names.h"

namespace kor {

namespace {

String ArgumentNumber(u32 number) {
    // The largest u32, 4294967295, takes 10 digits and a terminating zero, so 12 units are enough.
    UChar text[12];
    u_ultous(number, text);
    return String(text);
}

// Folds only A to Z, independent of the locale; other bytes, those of UTF-8 sequences among them,
// have to match exactly.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Tables are told apart by comparing `I_TableEx` pointers, so an `I_Table` goes through here
// before it is compared. A null table gives null.
I_TableEx* AsTableEx(const smart_ptr<I_Table>& table) noexcept {
    return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kIID)) : nullptr;
}

// A field's value at a getter's width.
template <class T>
T Read(I_ENode& node, RecID recID) {
    if constexpr (std::is_same_v<T, i32>)
        return node.get_Long(recID);
    else if constexpr (std::is_same_v<T, i64>)
        return node.get_LLong(recID);
    else
        return node.get_Double(recID);
}

// An integer sum that the getter's width cannot hold is refused.
template <class T>
T Add(T a, T b) {
    // With i32, 2147483647 + 1 is refused and does not wrap to a negative sum. Doubles are added
    // as they are.
    if constexpr (std::is_integral_v<T>)
        return CheckedAdd(a, b);
    else
        return a + b;
}

// An unsigned 64-bit sum that 64 bits cannot hold is refused, as SUM refuses it.
u64 AddUnsigned(u64 a, u64 b) {
    u64 out;
    if (__builtin_add_overflow(a, b, &out)) {
        // `ThrowIntegerOverflow` takes signed operands and would write 18446744073709551615 as -1,
        // so the message is put together here.
        const std::string text = std::to_string(a) + " + " + std::to_string(b);
        throw xValueError(err::kValueError, text.c_str(), TypeCodeName(kTypeULLong));
    }
    return out;
}

}  // namespace

ENode_Link::ENode_Link(const smart_ptr<I_Link>& link) : mLink(link.get()) {
    put_Name("LINK");
    put_Limits(1, 2);
    // The left table is taken as the starting side for now. `ResolveLink` sets both sides again
    // for the table that a call names, and a node without a link is refused there.
    if (mLink != nullptr) {
        mFromTable = AsTableEx(mLink->get_Table(kLeftSide));
        mLinkedTable = AsTableEx(mLink->get_Table(kRightSide));
    }
}

void ENode_Link::RefuseArgument(u32 position) const {
    throw xMethodError(err::kWrongArgumentKind, String(get_Name()), ArgumentNumber(position));
}

smart_ptr<I_ENode> ENode_Link::Prepare(Environment* environment) { return PrepareArguments(*environment, true); }

// The counts are checked first because the later steps fetch children by position.
// `ReadFromListTable` may exchange the two tables, so it has to run before the field is looked up
// in the linked one. `hasField` is false for count_linked, whose third argument is a direction and
// not a field.
smart_ptr<I_ENode> ENode_Link::PrepareArguments(Environment& environment, bool hasField) {
    const u32 count = get_ArgumentCount();
    if (count < get_MinCount())
        throw xMethodError(err::kTooFewArguments, String(get_Name()), ArgumentNumber(get_MinCount()));
    if (count > get_MaxCount())
        throw xMethodError(err::kTooManyArguments, String(get_Name()), ArgumentNumber(get_MaxCount()));
    I_TableEx* table = ResolveFromTable(environment);
    ResolveLink(environment, table);
    ReadFromListTable(environment);
    if (hasField) ResolveLinkedField(environment);
    // The direction is the optional last argument, so it is present just when the count reaches
    // the maximum: the third argument of count_linked, the fourth of sum_linked.
    if (count == get_MaxCount()) ParseDirection(count);
    return nullptr;
}

I_TableEx* ENode_Link::ResolveFromTable(const Environment& environment) {
    // The table is written as a bare name, which arrives as a field description; its field name is
    // looked up as a table.
    const smart_ptr<ENode_Field_Desc> desc = ENode_Field_Desc::CastFrom(get_Child(1));
    if (!desc || desc->get_FieldNameText().empty()) RefuseArgument(1);
    const String name = StringFromUTF8(desc->get_FieldNameText());
    const smart_ptr<I_TableEx> table = environment.database ? environment.database->FindTable(name) : nullptr;
    if (!table) throw xTableError(err::kTableNotFound, name);
    // A table that the FROM list holds twice is read at its later place.
    const ArrayOfSmartPtrs<TableOrAlias>& tables = *environment.tables;
    // Places count from 1, so `mJoinIndex` 0 can mean that the table is not in the FROM list. The
    // loop has no early exit, which is what makes the later place win.
    for (u32 i = 1; i <= tables.get_Count(); ++i)
        if (AsTableEx(tables.get_Item(i)->table) == table.get()) mJoinIndex = i;
    return table.get();
}

void ENode_Link::ResolveLink(Environment& environment, I_TableEx* table) {
    // Preparing the second argument has to hand back an `ENode_Link`; null or any other node is
    // refused.
    const smart_ptr<I_ENode> prepared = get_Child(2)->Prepare(&environment);
    const ENode_Link* linkNode = dynamic_cast<const ENode_Link*>(prepared.get());
    if (linkNode == nullptr) RefuseArgument(2);
    mLink = linkNode->mLink;
    if (mLink == nullptr) throw xLinkError(err::kLinkNotFound, String("<UNKNOWN>"));
    I_TableEx* first = AsTableEx(mLink->get_Table(kLeftSide));
    I_TableEx* second = AsTableEx(mLink->get_Table(kRightSide));
    mFromTable = table;
    // The named table has to be one end of the link, and the other end becomes the linked table.
    // For a link from Person to Company, naming Company makes Person the linked table. If a link
    // joins a table to itself, the first test holds and both sides are that table.
    if (table == first)
        mLinkedTable = second;
    else if (table == second)
        mLinkedTable = first;
    else
        throw xLinkError(err::kTableNotInLink, table->get_Name(), mLink->get_Name());
}

void ENode_Link::ReadFromListTable(const Environment& environment) {
    const ArrayOfSmartPtrs<TableOrAlias>& tables = *environment.tables;
    // Nothing needs turning round when the named table supplies the rows itself, or when there is
    // no FROM list.
    if (mJoinIndex != 0 || tables.get_Count() == 0) return;
    // The rows are records of the link's other table: the linked records are those of the
    // table named, seen from the row's record.
    for (u32 i = 1; i <= tables.get_Count(); ++i)
        if (AsTableEx(tables.get_Item(i)->table) == mLinkedTable) mJoinIndex = i;
    if (mJoinIndex == 0) {
        // The record handed in would belong to a table that the link does not join.
        const smart_ptr<I_Table>& row = tables.get_Item(1)->table;
        throw xLinkError(err::kTableNotInLink, row ? row->get_Name() : String(), mLink->get_Name());
    }
    // Take a link between Person and Company, rows from Company, and a call that names Person.
    // Until here the start is Person and the linked table Company. After the exchange each Company
    // row is the start and its Person records are collected.
    std::swap(mFromTable, mLinkedTable);
}

// Returns null when the linked table already stands in the FROM list, in which case the
// statement's own environment can resolve the field. Otherwise it returns a new entry for the
// caller to add to a copy of the list. A qualifier that names any table but the linked one is
// refused.
smart_ptr<TableOrAlias> ENode_Link::ResolveQualifierTable(const Environment& environment,
                                                          const std::string& qualifier) const {
    const String name = StringFromUTF8(qualifier);
    const smart_ptr<I_TableEx> table = environment.database ? environment.database->FindTable(name) : nullptr;
    if (!table) throw xTableError(err::kTableNotFound, name);
    if (table.get() != mLinkedTable) throw xLinkError(err::kTableNotInLink, name, mLink->get_Name());
    for (const smart_ptr<TableOrAlias>& entry : *environment.tables)
        if (AsTableEx(entry->table) == table.get()) return nullptr;
    return make_counted<TableOrAlias>(smart_ptr<I_Table>(table), String());
}

void ENode_Link::ResolveLinkedField(Environment& environment) {
    const smart_ptr<ENode_Field_Desc> desc = ENode_Field_Desc::CastFrom(get_Child(3));
    if (!desc) RefuseArgument(3);
    smart_ptr<I_ENode> resolved;
    // A name without a qualifier is bound straight to the linked table, so a field of the same
    // name in a FROM table cannot be picked instead.
    if (desc->get_QualifierText().empty()) {
        resolved = desc->BindToTable(smart_ptr<I_Table>(mLinkedTable));
    } else if (const smart_ptr<TableOrAlias> entry = ResolveQualifierTable(environment, desc->get_QualifierText())) {
        // The linked table is reached through an entry of a copy of the FROM list, so that the
        // statement's own list stays as it is.
        Environment nested(environment);
        nested.tables->AddItem(entry);
        resolved = desc->Prepare(&nested);
    } else {
        resolved = desc->Prepare(&environment);
    }
    const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(resolved);
    if (!leaf || !leaf->get_Field()) throw xFieldError(err::kFieldNotFound, StringFromUTF8(desc->get_FieldNameText()));
    // The bound field takes the place of its description, because evaluation reads `Argument(3)`
    // for each linked record. The type is inferred afterwards since it is taken from this child.
    put_Argument(3, leaf);
    InferLinkedDataType();
}

// The direction is written as a bare word in any letter case, and any other word is refused. The
// lookups later ask only whether it is `kToParent`.
void ENode_Link::ParseDirection(u32 position) {
    const smart_ptr<ENode_Field_Desc> desc = ENode_Field_Desc::CastFrom(get_Child(position));
    if (!desc || desc->get_FieldNameText().empty()) RefuseArgument(position);
    if (EqualsAsciiNoCase(desc->get_FieldNameText(), "TOCHILD"))
        mDirection = kToChild;
    else if (EqualsAsciiNoCase(desc->get_FieldNameText(), "TOPARENT"))
        mDirection = kToParent;
    else
        RefuseArgument(position);
}

void ENode_Link::InferLinkedDataType() {
    if (get_ArgumentCount() < 3) {
        put_FixedDataType(kDataInteger);
        return;
    }
    const smart_ptr<I_Field> field = get_Child(3)->get_Field();
    // Type 0 stands for a missing field and falls to the default case, where no type is fixed for
    // it.
    const VALUE_TYPE type = field ? field->get_Type() : VALUE_TYPE(0);
    switch (type) {
        case kTypeFloat:
        case kTypeDouble:
            put_FixedDataType(kDataDouble);
            return;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            put_FixedDataType(kDataString);
            return;
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime:
            // Minimum and maximum return one of the field's own values, so a date stays a date;
            // sum and average would have to add dates.
            if (mKeepsFieldKind) {
                put_FixedDataType(type == kTypeDate ? kDataDate : type == kTypeTime ? kDataTime : kDataDateTime);
                return;
            }
            // A sum of dates, like SUM's, has no meaning.
            throw ksql::xKSQLException(ksql::err::kDateSummed);
        case kTypeRecID:
        case kTypeOID:
        case kTypeObjectPtr:
            put_FixedDataType(kDataInteger);
            return;
        default:
            // Boolean and the integer types; anything else is inferred on first use.
            mUnsigned64 = type == kTypeULLong;
            // An average of integers is typed as double because the integer getters cut the
            // fraction: 1 and 2 average 1.5 as a double but 1 as an integer.
            if (type >= 1 && type <= kTypeULLong) put_FixedDataType(mRealOverIntegers ? kDataDouble : kDataInteger);
            return;
    }
}

void ENode_Link::PositionOnRow(std::span<const RecID> rows) {
    mOnRow = true;
    // `mJoinIndex` counts from 1 and `rows` from 0, so place 2 reads `rows[1]`. A place outside
    // the row gives record 0, which means no record. As `mOnRow` is set, `SourceRecord` then does
    // not fall back on the table's current record.
    mRowRecID = mJoinIndex >= 1 && mJoinIndex <= rows.size() ? rows[mJoinIndex - 1] : 0;
}

// A record passed by the caller comes first, then the row set by `PositionOnRow`, and last the
// current record of the starting table. 0 means there is none.
RecID ENode_Link::SourceRecord(RecID recID) const {
    if (recID != 0) return recID;
    if (mOnRow) return mRowRecID;
    return mFromTable != nullptr ? mFromTable->get_RecID() : 0;
}

// Null means that there is no record to start from or no link; the value aggregates turn it into
// NULL.
smart_ptr<ArraySet> ENode_Link::FindLinkedRecords(RecID recID) const {
    const RecID source = SourceRecord(recID);
    if (source == 0 || mLink == nullptr) return nullptr;
    return mLink->FindLinked(source, smart_ptr<I_Table>(mFromTable), smart_ptr<I_Table>(mLinkedTable),
                             mDirection == kToParent);
}

// count_linked

ENode_Link_Count::ENode_Link_Count(const smart_ptr<I_Link>& link) : ENode_Link(link) {
    put_Name("Count_Linked");
    // Replaces the limits 1 and 2 set by the base constructor. `PrepareArguments` relies on this
    // maximum to tell whether a direction was given.
    put_Limits(2, 3);
    put_FixedDataType(kDataInteger);
}

smart_ptr<I_ENode> ENode_Link_Count::Prepare(Environment* environment) { return PrepareArguments(*environment, false); }

// The count is never NULL: without a starting record or a link it is 0. It asks the link for the
// number directly and builds no set of records.
i32 ENode_Link_Count::get_Long(RecID recID) {
    mIsNull = false;
    const RecID source = SourceRecord(recID);
    if (source == 0 || get_Link() == nullptr) return 0;
    return static_cast<i32>(get_Link()->CountLinked(source, smart_ptr<I_Table>(get_FromTable()),
                                                    smart_ptr<I_Table>(get_LinkedTable()),
                                                    get_Direction() == kToParent));
}

std::optional<String> ENode_Link_Count::get_String(RecID recID, i32 limit) {
    UChar text[ENode_Func_Int::kTextRoom];
    // The room includes the terminating zero, so limit 2 gives room 3. A negative limit stands for
    // the whole number.
    const u32 room = limit < 0 ? ENode_Func_Int::kTextRoom : std::min<u32>(u32(limit) + 1, ENode_Func_Int::kTextRoom);
    CopyString(recID, text, room);
    return String(text);
}

UChar* ENode_Link_Count::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    return CopyIntegerText(get_LLong(recID), buffer, capacity);
}

// The value aggregates

namespace {

// Indexed by the value of `ELinkAggregate`, so the order here has to follow that enumeration.
constexpr const char* kValueNames[] = {"Sum_Linked", "Avg_Linked", "Min_Linked", "Max_Linked"};

}  // namespace

// Both flags have to be set before preparation, when `InferLinkedDataType` reads them to decide on
// the result type and on whether dates are allowed.
template <ELinkAggregate kAggregate>
ENode_Link_Value<kAggregate>::ENode_Link_Value() {
    put_Name(kValueNames[static_cast<int>(kAggregate)]);
    put_Limits(3, 4);
    mRealOverIntegers = kAggregate == ELinkAggregate::kAvg;
    mKeepsFieldKind = kAggregate == ELinkAggregate::kMin || kAggregate == ELinkAggregate::kMax;
    mLengthState = kLengthUnbounded;
}

// Reports an integer result over an unsigned 64-bit field as unsigned, leaving `length` untouched.
// An average over such a field is typed double and takes the base class's answer.
template <ELinkAggregate kAggregate>
VALUE_TYPE ENode_Link_Value<kAggregate>::get_FieldType(u16& flag, u32& length) {
    if (!mUnsigned64 || get_DataType() != kDataInteger) return ENode_Link::get_FieldType(flag, length);
    flag = 1;
    return kTypeULLong;
}

// Folds the linked records at the width of the getter that asked. For the values 5, 3, NULL and 8
// the count is 3, the sum 16, the minimum 3 and the maximum 8; the average is 5 at an integer
// width and about 5.33 as a double. The result stays NULL until one value that is not NULL has
// been found.
template <ELinkAggregate kAggregate>
template <class T>
T ENode_Link_Value<kAggregate>::Aggregate(RecID recID) {
    mIsNull = true;
    const smart_ptr<ArraySet> linked = FindLinkedRecords(recID);
    if (!linked) return T{};
    I_ENode& field = Argument(3);
    T result{};
    u32 count = 0;
    // The bits of an unsigned 64-bit number, compared and summed as unsigned.
    const bool asUnsigned = std::is_same_v<T, i64> && mUnsigned64;
    for (const RecID rec : *linked) {
        const T value = Read<T>(field, rec);
        if (field.IsNull()) continue;
        // The first value is taken as it is. Starting from zero would make 0 the minimum of 5 and
        // 3.
        if (count++ == 0) {
            result = value;
            continue;
        }
        if constexpr (kAggregate == ELinkAggregate::kSum || kAggregate == ELinkAggregate::kAvg) {
            if constexpr (std::is_same_v<T, i64>)
                if (asUnsigned) {
                    // A signed check would refuse 9223372036854775807 + 1, which an unsigned
                    // 64-bit number can hold.
                    result = static_cast<i64>(AddUnsigned(static_cast<u64>(result), static_cast<u64>(value)));
                    continue;
                }
            result = Add(result, value);
        } else {
            // Read as signed, 18446744073709551615 would be -1 and would pass for the minimum.
            const bool below = asUnsigned ? static_cast<u64>(value) < static_cast<u64>(result) : value < result;
            const bool above = asUnsigned ? static_cast<u64>(value) > static_cast<u64>(result) : value > result;
            if (kAggregate == ELinkAggregate::kMin ? below : above) result = value;
        }
    }
    if (count == 0) return T{};
    mIsNull = false;
    if constexpr (kAggregate == ELinkAggregate::kAvg) {
        if constexpr (std::is_floating_point_v<T>)
            return result / static_cast<double>(count);
        else
            return static_cast<T>(result / static_cast<T>(count));
    }
    return result;
}

template <ELinkAggregate kAggregate>
std::optional<String> ENode_Link_Value<kAggregate>::ExtremeText(RecID recID, i32 limit) {
    mIsNull = true;
    const smart_ptr<ArraySet> linked = FindLinkedRecords(recID);
    if (!linked) return std::nullopt;
    I_ENode& field = Argument(3);
    // Texts are ordered by the column's collation, as MIN and MAX order them.
    const I_Collator* collator = field.get_Collator();
    const auto order = [collator](const String& a, const String& b) {
        // Without a collator, or when its comparison reports a failure, the order falls back on
        // the strings' own `compare`, so that a choice is still made.
        if (collator != nullptr) {
            TextStatus status = kTextOK;
            const i32 result = collator->Compare(a.view().data(), static_cast<i32>(a.view().size()), b.view().data(),
                                                 static_cast<i32>(b.view().size()), status);
            if (status == kTextOK) return result;
        }
        return a.compare(b);
    };
    std::optional<String> result;
    for (const RecID rec : *linked) {
        std::optional<String> value = field.get_String(rec, limit);
        if (!value) continue;
        // The comparison is strict, so among texts that rank equal the first one met is kept.
        const bool take =
            !result || (kAggregate == ELinkAggregate::kMin ? order(*result, *value) > 0 : order(*result, *value) < 0);
        if (take) result = std::move(value);
    }
    mIsNull = !result;
    return result;
}

template <ELinkAggregate kAggregate>
std::optional<String> ENode_Link_Value<kAggregate>::get_String(RecID recID, i32 limit) {
    // Minimum and maximum return a text read from the field itself, while sum and average are
    // computed as a double and then written out. `mIsNull` is tested after `get_Double` because
    // that call sets it.
    if constexpr (kAggregate == ELinkAggregate::kMin || kAggregate == ELinkAggregate::kMax) {
        return ExtremeText(recID, limit);
    } else {
        const double value = get_Double(recID);
        if (mIsNull) return std::nullopt;
        UChar text[ENode_Func_Double::kTextRoom];
        const u32 room =
            limit < 0 ? ENode_Func_Double::kTextRoom : std::min<u32>(u32(limit) + 1, ENode_Func_Double::kTextRoom);
        CopyDoubleText(value, text, room);
        return String(text);
    }
}

template <ELinkAggregate kAggregate>
UChar* ENode_Link_Value<kAggregate>::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    if constexpr (kAggregate == ELinkAggregate::kMin || kAggregate == ELinkAggregate::kMax) {
        // The capacity counts the terminating zero, so the limit is one less. Capacity 0 is
        // handled apart, as 0 - 1 would wrap to a huge number. The upper bound keeps the limit
        // from turning negative in the cast, which would mean no limit.
        const i32 limit = capacity == 0 ? 0 : static_cast<i32>(std::min<u32>(capacity - 1, 0x7FFFFFFF));
        const std::optional<String> text = ExtremeText(recID, limit);
        if (!text) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
        return CopyTextToBuffer(text->view().data(), text->view().size(), buffer, capacity);
    } else {
        const double value = get_Double(recID);
        if (mIsNull) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
        return CopyDoubleText(value, buffer, capacity);
    }
}

template <ELinkAggregate kAggregate>
u32 ENode_Link_Value<kAggregate>::ComputeMaxLength(RecID recID) {
    if constexpr (kAggregate == ELinkAggregate::kMin || kAggregate == ELinkAggregate::kMax) {
        // Finding the length of a minimum or maximum walks all linked records and reads their
        // texts uncut, so it costs as much as computing the value. NULL has length 0.
        const std::optional<String> text = ExtremeText(recID, kNoLengthLimit);
        return text ? static_cast<u32>(text->view().size()) : 0;
    } else {
        return ENode_Func_Double::kTextRoom - 1;
    }
}

// The member templates are defined in this source file, so other files can link only against the
// instances listed here. A new aggregate needs a line here, a name in `kValueNames` and a row in
// the table below.
template class ENode_Link_Value<ELinkAggregate::kSum>;
template class ENode_Link_Value<ELinkAggregate::kAvg>;
template class ENode_Link_Value<ELinkAggregate::kMin>;
template class ENode_Link_Value<ELinkAggregate::kMax>;

std::span<const BuiltinFunction> LinkFunctions() noexcept {
    // The counts repeat the limits set by the node constructors, 2 to 3 for the count and 3 to 4
    // for the others, and the two have to change together.
    static constexpr BuiltinFunction kTable[] = {
        {"count_linked", 2, 3, &MakeFunctionNode<ENode_Link_Count>},
        {"sum_linked", 3, 4, &MakeFunctionNode<ENode_Link_Sum>},
        {"max_linked", 3, 4, &MakeFunctionNode<ENode_Link_Max>},
        {"min_linked", 3, 4, &MakeFunctionNode<ENode_Link_Min>},
        {"avg_linked", 3, 4, &MakeFunctionNode<ENode_Link_Avg>},
    };
    return kTable;
}

}  // namespace kor
