#include <algorithm>
#include <type_traits>

#include "expressions/fields/field_node.h"
#include "fields/value_writes.h"
#include "index/index.h"
#include "index/string/string_index.h"
#include "kor/storages.h"
#include "sql/aggregates/aggregate_functions.h"

namespace kor::ksql {

namespace {

smart_ptr<I_Value> CountValue(u32 count) {
    smart_ptr<I_Value> value = MakeResultValue(kTypeULong);
    value->put_ULong(count);
    return value;
}

// The value of a constant argument, evaluated once: a group's rows cannot change it.
bool ConstantIsNull(I_ENode& argument) {
    ArgumentReader reader(argument);
    const RecID none = 0;
    return reader.Read(std::span<const RecID>(&none, 1)).get_IsNull();
}

// A text of this many UTF-16 units or fewer is its own key in a string index.
constexpr u32 kWholeKeyUnits = (kMaxKeyImageBytes - 1) / 2;

// The plain column an argument stands for, as the preparation found it.
bool IsPlainColumn(const smart_ptr<I_ENode>& argument) {
    const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(argument);
    return leaf && leaf->get_Field() && leaf->get_SpecialTag() != kTagPointedField &&
           leaf->get_TriggerAlias() == kAliasNone;
}

// Whether MIN and MAX of the whole column may be read off the field's index: the index is kept
// up to date, holds every record that is not NULL under its whole value (it keeps no NULL), and
// orders its keys as the values compare. A by-words index, keys cut to fit an entry, keys of an
// encoded text, the byte index (its pages are not kept in key order) and the types whose index
// order is not their comparison are refused.
smart_ptr<I_Index> TrustedIndex(I_FieldEx& field, I_TableEx& table) {
    if (!field.get_Indexed() || field.get_IsMethod() || !table.get_IndexMaintenance()) return nullptr;
    const VALUE_TYPE type = field.get_Type();
    switch (type) {
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeLLong:
        case kTypeULLong:
        case kTypeFloat:
        case kTypeDouble:
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime:
        case kTypeString:
        case kTypeVarChar:
            break;
        default:
            return nullptr;
    }
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_Index(false) : nullptr;
    if (!index || index->get_IsByWords() || !index->get_IsReady()) return nullptr;
    if (type == kTypeString || type == kTypeVarChar) {
        const auto* strings = dynamic_cast<const Index_String*>(index.get());
        if (strings == nullptr || strings->get_StorageConverter() != nullptr || field.get_MaxLength() > kWholeKeyUnits)
            return nullptr;
    }
    // An index that counts other records than the table holds is not trusted.
    if (index->get_RecordCount() != table.get_RecordCount()) return nullptr;
    return index;
}

// The least RecID among the records of the first key and of the keys after it that compare
// equal to it: the record a scan in RecID order keeps first. 0 for an index without keys.
RecID FirstKeyRecord(I_Index& index) {
    const smart_ptr<I_IndexIterator> it = index.CreateIterator();
    RecID best = it->First();
    if (best == 0) return 0;
    const smart_ptr<I_Value> key = it->CreateValue(), other = it->CreateValue();
    it->GetValue(*key);
    for (RecID rec = it->NextKey(); rec != 0; rec = it->NextKey()) {
        it->GetValue(*other);
        if (other->Compare(*key) != 0) break;
        best = std::min(best, rec);
    }
    return best;
}

// The least RecID among the records of the last key and of the keys before it that compare equal
// to it, walking back from the last entry. 0 for an index without keys.
RecID LastKeyRecord(I_Index& index) {
    const smart_ptr<I_IndexIterator> it = index.CreateIterator();
    const u32 firstLeaf = index.get_CatalogPageCount() + 1;
    RecID rec = 0;
    for (u32 page = firstLeaf + index.get_LeafPageCount(); rec == 0 && page-- > firstLeaf;)
        if (it->MoveToPage(page, false)) rec = it->get_RecID();
    if (rec == 0) return 0;
    const smart_ptr<I_Value> key = it->CreateValue(), other = it->CreateValue();
    it->GetValue(*key);
    RecID best = rec;
    bool keyEnded = false;
    for (rec = it->PreviousRecID(&keyEnded); rec != 0; rec = it->PreviousRecID(&keyEnded)) {
        // Within a key on one page the value stays; a step onto another key or page is compared.
        if (keyEnded) {
            it->GetValue(*other);
            if (other->Compare(*key) != 0) break;
        }
        best = std::min(best, rec);
    }
    return best;
}

}  // namespace

ENode_Func_CountStar::ENode_Func_CountStar() : ENode_Func_Agr(false) {
    mKind = kAggCountStar;
    put_Name("COUNT(*)");
    put_Limits(0, 0);
    put_FixedDataType(kDataInteger);
}

void ENode_Func_CountStar::ComputeGroup() { put_Result(CountValue(get_GroupSize())); }

ENode_Func_Count::ENode_Func_Count(smart_ptr<I_ENode> argument, bool distinct, i32 kind)
    : ENode_Func_Agr(std::move(argument), distinct, kind) {
    put_Name("COUNT( fldName )");
    put_Limits(1, 1);
    put_FixedDataType(kDataInteger);
}

void ENode_Func_Count::ComputeGroup() {
    u32 count = 0;
    I_ENode& argument = Argument(1);
    if (!HasRows()) {
        count = 0;
    } else if (argument.IsConstant() || !CanWalk()) {
        if (!ConstantIsNull(argument)) count = mDistinct ? 1 : get_GroupSize();
    } else if (mDistinct) {
        ArgumentReader reader(argument);
        DistinctValues seen(reader.get_Holder());
        ForEachRow([&](std::span<const RecID> row) {
            const I_Value& value = reader.Read(row);
            if (!value.get_IsNull() && seen.Take(value)) ++count;
        });
    } else if (mArgField && !InGroupMode()) {
        // Every record of the table: the count less the field's NULL records, nothing read.
        count = mArgTable->get_RecordCount();
        if (mArgField->get_Nullable()) {
            const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(mArgField);
            if (const smart_ptr<BitSet> nulls = field->FindNulls(nullptr)) count -= std::min(count, nulls->get_Count());
        }
    } else if (mArgField && !mArgField->get_Nullable() && mGroupRows->get_Width() == 1) {
        count = get_GroupSize();
    } else if (const AggregateTotals* walked = get_WalkedSums()) {
        count = walked->count;
    } else {
        ArgumentReader reader(argument);
        ForEachRow([&](std::span<const RecID> row) {
            if (!reader.Read(row).get_IsNull()) ++count;
        });
    }
    put_Result(CountValue(count));
}

template <int kSign>
ENode_Func_Extreme<kSign>::ENode_Func_Extreme(smart_ptr<I_ENode> argument, bool distinct, i32 kind)
    : ENode_Func_Agr(std::move(argument), distinct, kind) {
    this->put_Name(kSign > 0 ? "MAX" : "MIN");
    this->put_Limits(1, 1);
}

template <int kSign>
ENode_Func_Extreme<kSign>::ENode_Func_Extreme(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, bool distinct)
    : ENode_Func_Agr(std::move(a1), std::move(a2), distinct) {
    this->mKind = kSign > 0 ? kAggMax : kAggMin;
    this->put_Name(kSign > 0 ? "MAX" : "MIN");
    this->put_Limits(2, 2);
}

template <int kSign>
void ENode_Func_Extreme<kSign>::ComputeGroup() {
    I_ENode& argument = this->Argument(1);
    if (!this->mArgField && argument.IsConstant()) {
        // The constant is the extreme of every group that has a row; no row has no extreme.
        if (this->HasRows())
            this->put_Result(argument.MakeValue());
        else
            this->put_NullResult(ArgumentReader(argument).get_Holder());
        return;
    }
    if (ComputeFromIndex() || ComputeByWalk()) return;
    ArgumentReader reader(argument);
    smart_ptr<I_Value> best;
    this->ForEachRow([&](std::span<const RecID> row) {
        const I_Value& value = reader.Read(row);
        if (value.get_IsNull()) return;
        if (!best)
            best = value.Clone(true);
        else if (kSign * best->Compare(value) < 0)
            best->Assign(value);
    });
    if (best)
        this->put_Result(std::move(best));
    else
        this->put_NullResult(reader.get_Holder());
}

template <int kSign>
bool ENode_Func_Extreme<kSign>::ComputeFromIndex() {
    // Only a group that is the whole table: all its records, each once.
    if (!this->mArgField || !this->mArgTable || !this->HasRows()) return false;
    if (this->InGroupMode()) {
        const RecordGroups* groups = this->mGroupRows->get_RecordGroups();
        if (groups == nullptr || !groups->starts.empty() || groups->table.get() != this->mArgTable.get() ||
            !groups->records || std::max<u32>(this->mFirstRow, 1) != 1 ||
            this->mLastRow != this->mGroupRows->get_RowCount() ||
            groups->records->get_Count() != this->mArgTable->get_RecordCount())
            return false;
    }
    if (!IsPlainColumn(this->get_Child(1))) return false;
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(this->mArgField);
    const smart_ptr<I_Index> index = field ? TrustedIndex(*field, *this->mArgTable) : nullptr;
    if (!index) return false;
    const RecID rec = kSign > 0 ? LastKeyRecord(*index) : FirstKeyRecord(*index);
    ArgumentReader reader(this->Argument(1));
    if (rec == 0) {
        this->put_NullResult(reader.get_Holder());
        return true;
    }
    const I_Value& value = reader.Read(std::span<const RecID>(&rec, 1));
    if (value.get_IsNull()) return false;  // the index disagrees with the record: scan instead
    this->put_Result(value.Clone(true));
    return true;
}

template <int kSign>
bool ENode_Func_Extreme<kSign>::ComputeByWalk() {
    if (this->get_WalkColumn() == nullptr) return false;
    const u32 group = this->get_WalkGroupIndex();
    if (group == this->kNoGroup) return false;
    const AggregateTotals& best = this->TotalsOf(group, [this](std::vector<AggregateTotals>& totals) {
        this->WalkColumn([&totals](u32 g, auto value) {
            AggregateTotals& total = totals[g];
            using T = decltype(value);
            if constexpr (std::is_same_v<T, double>) {
                if (total.count == 0 || (kSign > 0 ? total.real < value : value < total.real)) total.real = value;
            } else {
                const T held = static_cast<T>(total.integer);
                if (total.count == 0 || (kSign > 0 ? held < value : value < held))
                    total.integer = static_cast<u64>(value);
            }
            total.count = 1;
        });
    });
    const smart_ptr<I_Value> prototype = this->mArgField->get_Value();
    if (best.count == 0) {
        this->put_NullResult(*prototype);
        return true;
    }
    smart_ptr<I_Value> value = prototype->Clone(false);
    switch (this->get_WalkColumn()->get_Kind()) {
        case NumberColumn::EKind::kSigned:
            value->put_LLong(static_cast<i64>(best.integer));
            break;
        case NumberColumn::EKind::kUnsigned:
            value->put_ULLong(best.integer);
            break;
        case NumberColumn::EKind::kReal:
            value->put_Double(best.real);
            break;
    }
    this->put_Result(std::move(value));
    return true;
}

template <int kSign>
VALUE_TYPE ENode_Func_Extreme<kSign>::get_FieldType(u16& flag, u32& length) {
    flag = 1;
    const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(this->get_Child(1));
    const smart_ptr<I_Field> field = leaf ? leaf->get_Field() : nullptr;
    if (!field) {
        // The extreme of an expression of unsigned 64-bit values is one of them.
        if (this->get_DataType() == kDataInteger && GivesUnsigned64(this->Argument(1))) return kTypeULLong;
        return ENode::get_FieldType(flag, length);
    }
    const VALUE_TYPE type = field->get_Type();
    if (const smart_ptr<I_Value> value = field->get_Value()) {
        const VALUE_CATEGORY category = value->get_Category();
        length = category == kCategoryString ? value->get_MaxChars() : value->get_Allocated();
    }
    if (type == kTypeRecID) return kTypeULong;
    if (type == kTypeOID) return kTypeLLong;
    // The least or greatest data of a BLOB or Picture column is shown as its text, as a grouping
    // key of such a column is: a result table has no chains of its own to hold it.
    if (type == kTypeBLOB || type == kTypePicture) return kTypeText;
    return type;
}

template class ENode_Func_Extreme<1>;
template class ENode_Func_Extreme<-1>;

}  // namespace kor::ksql
