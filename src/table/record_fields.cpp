#include "table/record_fields.h"

#include <vector>

#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kor/blob.h"
#include "kor/fld_string.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"
#include "kshared/values/value_factory.h"

namespace kor {

namespace {

u32 SlotsOf(const I_Field& field) {
    smart_ptr<I_Table> table = field.get_Table();
    return table ? table->get_PhysicalRecordCount() : 0;
}

// The value of a BLOB or Picture field names the first segment of its data: such a field's
// values are copied as their bytes, in both directions.
bool KeepsBytes(VALUE_TYPE type) noexcept { return type == kTypeBLOB || type == kTypePicture; }

}  // namespace

void LoadRecordFields(RecID rec, const BitSet& fields, I_TableEx& table) {
    fields.ForEach_1_Bit([&](RecID p) {
        if (smart_ptr<I_FieldEx> field = table.get_FieldEx(u16(p))) field->ReadRecord(rec);
    });
}

void StoreRecordFields(RecID rec, I_TableEx& table, const BitSet& fields) {
    fields.ForEach_1_Bit([&](RecID p) {
        if (smart_ptr<I_FieldEx> field = table.get_FieldEx(u16(p))) {
            field->WriteRecord(rec);
            field->put_IsChanged(false);
        }
    });
}

void RefuseUnstorableValue(const I_Table& table, I_FieldEx& field) {
    // Most values are numbers that are not NULL, which no field refuses: only of the others is
    // it asked whether the field is calculated, which stores nothing and refuses nothing.
    // A NOT NULL field keeps the NULL flag only of a NULL that was written into it: a read and
    // a blanked record clear it.
    if (field.get_IsNull()) {
        if (!field.get_IsMethod() && !field.get_Nullable())
            throw xConstraintError(err::kNotNullViolated, field.get_Name(), table.get_Name());
        return;
    }
    if (!IsTextKind(field.get_Type())) return;
    if (field.get_IsMethod()) return;
    if (auto* text = static_cast<I_FldString*>(field.QueryInterface(I_FldString::kIID))) text->CheckValueStorable();
}

void RefuseUnholdableResults(I_Table& table, I_FieldEx& field) {
    if (!field.get_IsMethod() || table.get_RecordCount() == 0) return;
    const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    for (RecID rec = 1, slots = table.get_PhysicalRecordCount(); rec <= slots; ++rec)
        if (table.IsRecordExists(rec)) field.ReadRecValue(rec, value);
}

smart_ptr<BitSet> CheckTableFields(I_TableEx& table, bool force) {
    smart_ptr<BitSet> changed;
    const u16 count = table.get_FieldCount();
    for (u16 p = 1; p <= count; ++p) {
        smart_ptr<I_FieldEx> field = table.get_FieldEx(p);
        if (!field || !field->get_IsChanged()) continue;
        RefuseUnstorableValue(table, *field);
        if (!force && !field->get_IsMethod()) {
            if (field->get_ChangeState() != kValueChangedWithOld)
                throw xFieldError(err::kFieldValueNotKept, field->get_Name());
            if (!field->get_IsValueChanged()) {
                field->put_IsChanged(false);
                continue;
            }
        }
        if (!changed) changed = new BitSet(count);
        changed->Append(p);
    }
    return changed;
}

void CopyFieldValues(I_FieldEx& destination, I_FieldEx& source) {
    const u32 slots = SlotsOf(source);
    const smart_ptr<I_FldBlob> bytesOf =
        KeepsBytes(source.get_Type()) ? query_interface<I_FldBlob>(&source) : smart_ptr<I_FldBlob>();
    // A BLOB's data goes through a value of bytes without a length limit.
    smart_ptr<I_Value> from =
        bytesOf ? internal::CreateValue(kTypeBLOB, kValueNullable) : source.get_Value()->Clone(false);
    const smart_ptr<I_ValueBinary> bytes = bytesOf ? query_interface<I_ValueBinary>(from) : nullptr;
    // A BLOB destination stores the bytes of whatever value it is given.
    const bool toBytes = KeepsBytes(destination.get_Type());
    const bool toString = destination.get_Type() == kTypeString;
    smart_ptr<I_Value> to = destination.get_Value()->Clone(false);
    // A live record's value that the new type cannot hold refuses the change, which leaves the
    // old field as it was, rather than be cut to fit; a deleted slot's leftover is no one's value.
    const smart_ptr<I_Table> table = source.get_Table();
    std::vector<u8> data;
    for (RecID rec = 1; rec <= slots; ++rec) {
        destination.ResetValue(kChangeWithoutOldValue);
        if (bytes) {
            source.ReadRecord(rec);
            if (source.get_IsNull()) {
                from->put_IsNull(true);
            } else {
                data.resize(bytesOf->get_DataSize());
                if (!data.empty()) bytesOf->ReadData(data.data(), u32(data.size()));
                bytes->put_Data(data.data(), u32(data.size()));
            }
        } else {
            source.ReadRecValue(rec, from);
        }
        if (toBytes) {
            destination.WriteRecValue(rec, from);
        } else {
            if (table && table->IsRecordExists(rec)) {
                AssignInRange(*to, *from);
                if (toString) RefuseZeroInString(*to, destination.get_Name());
            } else
                to->Assign(*from);
            destination.WriteRecValue(rec, to);
        }
        destination.put_IsChanged(false);
    }
}

void ZeroFieldValues(I_FieldEx& destination, I_FieldEx& source) {
    // Every slot: a record behind a deleted one is still a record.
    const u32 slots = SlotsOf(source);
    smart_ptr<I_Value> zero = destination.get_Value()->Clone(false);
    zero->put_ULong(0);
    for (RecID rec = 1; rec <= slots; ++rec) {
        destination.ResetValue(kChangeWithoutOldValue);
        destination.WriteRecValue(rec, zero);
        destination.put_IsChanged(false);
    }
}

smart_ptr<BitSet> ToBitSet(I_TableEx& table, const smart_ptr<Set>& selection) {
    if (auto* bits = dynamic_cast<BitSet*>(selection.get())) return smart_ptr<BitSet>(bits);
    if (auto* array = dynamic_cast<ArraySet*>(selection.get()))
        return new BitSet(table.get_PhysicalRecordCount(), *array);
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    return storage ? storage->SelectAllRecords() : nullptr;
}

bool IsPrimaryKey(const smart_ptr<I_Field>& field) {
    if (!field) return false;
    smart_ptr<I_Table> table = field->get_Table();
    auto* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kIID)) : nullptr;
    if (tableEx == nullptr) return false;
    smart_ptr<I_Constraint> key = tableEx->get_PrimaryKey();
    return key && key->get_FieldCount() == 1 && key->get_Field(1).get() == field.get();
}

}  // namespace kor
