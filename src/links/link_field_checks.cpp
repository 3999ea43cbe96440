/*
 * Refuses a link on values whose fields do not fit each other or whose stored pointers name no
 * key. Control runs from the fields' properties to the record counts and only then to the stored
 * values. One pair is checked by merging the indexes of its two fields, several pairs by looking
 * up each pointer tuple through the first key field. No state is kept between calls and the first
 * failure is thrown, so a plain return means only that no check failed.
 */
#include "links/link_field_checks.h"

#include <algorithm>
#include <vector>

#include "frame/error_codes.h"
#include "index/index.h"
#include "kor/exceptions.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

// A type code beside ObjectPtr that no pointer field may have either.
constexpr VALUE_TYPE kTypeReservedPointer = static_cast<VALUE_TYPE>(31);

String DecimalText(RecID rec) {
    String text;
    text.addInt(static_cast<i32>(rec));
    return text;
}

[[noreturn]] void ThrowPointerWithoutKey(const I_Field& ptr, RecID rec, const I_Field& key) {
    throw xLinkError(err::kPointerWithoutKey, ptr.get_Name(), DecimalText(rec), key.get_Name());
}

// The lowest record of the set, or 0.
RecID FirstOf(const smart_ptr<BitSet>& records) { return records ? records->FindNext_1_Bit(1) : 0; }

smart_ptr<I_Index> IndexOf(const smart_ptr<I_Field>& field) {
    const auto* ex = dynamic_cast<const I_FieldEx*>(field.get());
    const smart_ptr<I_FldStorage> storage = ex ? ex->get_Storage() : nullptr;
    return storage ? storage->get_Index(true) : nullptr;
}

// Walks an index one record at a time, in value order, with the value of the record it stands
// on. Indexes keep no NULLs, so neither NULL keys nor NULL pointers are met.
class IndexWalk {
public:
    IndexWalk(const smart_ptr<I_Index>& index, const I_Value& prototype)
        : mIterator(index->CreateIterator()), mValue(prototype.Clone(false)) {}

    RecID First() { return Settle(mIterator->First()); }
    RecID Next() { return Settle(mIterator->NextRecID()); }
    const I_Value& get_Value() const { return *mValue; }

private:
    // Past the last record nothing is read, so `get_Value` still holds the value of the record
    // before. Callers must test the record for 0 before they use the value.
    RecID Settle(RecID rec) {
        if (rec != 0) mIterator->GetValue(*mValue);
        return rec;
    }

    smart_ptr<I_IndexIterator> mIterator;
    smart_ptr<I_Value> mValue;
};

}  // namespace

void CheckKeyAndPtrKinds(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                         EOnUpdate onUpdate, bool skipChecks) {
    // Made even when the other checks are skipped; the code below it, here and in
    // `CheckKeyAndPtrFields`, dereferences both fields.
    if (!key || !ptr) throw xFieldError(err::kFieldNotFound);
    if (skipChecks) return;

    const smart_ptr<I_Value> keyValue = key->get_Value();
    const smart_ptr<I_Value> ptrValue = ptr->get_Value();
    const VALUE_TYPE ptrType = ptr->get_Type();
    if (keyValue->get_Category() != ptrValue->get_Category() || ptrType == kTypeObjectPtr ||
        ptrType == kTypeReservedPointer)
        throw xLinkError(err::kLinkFieldKindsDiffer, key->get_Name(), ptr->get_Name());
    // Each key must fit into a pointer: an allocated size of 8 for the key against 4 for the
    // pointer is refused, 4 against 8 passes.
    if (keyValue->get_Allocated() > ptrValue->get_Allocated())
        throw xLinkError(err::kKeyFieldLargerThanPointer, ptr->get_Name(), key->get_Name());
    if ((onDelete == kOnDeletionSetNull || onUpdate == kOnUpdateSetNull) && !ptr->get_Nullable())
        throw xLinkError(err::kSetNullOnNotNullable, ptr->get_Name());
    // An identity key holds each record's RecID: unique by its nature and found without an index.
    if (!key->get_AutoInc()) {
        if (!key->get_Unique()) throw xLinkError(err::kKeyFieldNotUnique, key->get_Name());
        if (!key->get_Indexed()) throw xLinkError(err::kKeyFieldNotIndexed, key->get_Name());
    }
    if (!ptr->get_Indexed()) throw xLinkError(err::kPointerFieldNotIndexed, ptr->get_Name());
}

void CheckKeyAndPtrFields(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                          EOnUpdate onUpdate, bool skipChecks) {
    CheckKeyAndPtrKinds(key, ptr, onDelete, onUpdate, skipChecks);
    if (skipChecks) return;

    const smart_ptr<I_Table> ptrTable = ptr->get_Table();
    const smart_ptr<I_Table> keyTable = key->get_Table();
    // Without pointer records nothing can name a missing key, whatever the key table holds. A
    // missing key table is handled like an empty one: it leads to the search for pointers that
    // hold a value.
    if (!ptrTable || ptrTable->get_RecordCount() == 0) return;
    if (keyTable && keyTable->get_RecordCount() != 0) {
        CheckExistingPointerValues(key, ptr);
        return;
    }
    // No key exists, so any pointer that names something names nothing.
    const smart_ptr<BitSet> named = ptr->get_Nullable() ? ptr->FindNotNulls(nullptr) : ptrTable->SelectAllRecords();
    if (const RecID first = FirstOf(named)) ThrowPointerWithoutKey(*ptr, first, *key);
}

void CheckExistingPointerValues(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr) {
    // Both fields are indexed before either index is fetched. An identity key can need this, since
    // `CheckKeyAndPtrKinds` lets it pass without an index.
    key->put_Indexed(true);
    ptr->put_Indexed(true);
    const smart_ptr<I_Index> keyIndex = IndexOf(key);
    const smart_ptr<I_Index> ptrIndex = IndexOf(ptr);
    if (!keyIndex || !ptrIndex) return;

    IndexWalk keys(keyIndex, *key->get_Value());
    IndexWalk pointers(ptrIndex, *ptr->get_Value());

    RecID keyRec = keys.First();
    // Both walks only move forward. With keys 1, 3, 5 and pointers 1, 1, 3, 4 the key stays on 1
    // for two pointers, moves to 3, then to 5 for the pointer 4; 5 is not 4, so the record of that
    // pointer is reported. This holds only while both indexes are sorted the way `Compare` orders
    // values.
    for (RecID ptrRec = pointers.First(); ptrRec != 0; ptrRec = pointers.Next()) {
        while (keyRec != 0 && keys.get_Value().Compare(pointers.get_Value()) < 0) keyRec = keys.Next();
        // The key stays where it is on a match, so that further pointers may name it too.
        if (keyRec == 0 || keys.get_Value().Compare(pointers.get_Value()) != 0)
            ThrowPointerWithoutKey(*ptr, ptrRec, *key);
    }
}

void CheckExistingPointerTuples(const FieldList& keys, const FieldList& ptrs) {
    const u32 count = keys.get_Count();
    if (count == 0 || ptrs.get_Count() != count) return;
    const smart_ptr<I_Field>& firstKey = keys.get_Item(1);
    const smart_ptr<I_Field>& firstPtr = ptrs.get_Item(1);
    const smart_ptr<I_Table> ptrTable = firstPtr->get_Table();
    if (!ptrTable || ptrTable->get_RecordCount() == 0) return;
    const smart_ptr<BitSet> records = ptrTable->SelectAllRecords();
    if (!records) return;

    std::vector<smart_ptr<I_Value>> keyValues, ptrValues;
    for (u32 i = 1; i <= count; ++i) {
        // The lists count from 1 and the vectors from 0, so pair `i` of the lists is element `i -
        // 1` of the vectors. The clones serve as buffers for all records.
        keyValues.push_back(keys.get_Item(i)->get_Value()->Clone(false));
        ptrValues.push_back(ptrs.get_Item(i)->get_Value()->Clone(false));
    }
    auto* const keyField = dynamic_cast<I_FieldEx*>(firstKey.get());
    std::vector<I_FieldEx*> keyFields, ptrFields;
    for (u32 i = 1; i <= count; ++i) {
        keyFields.push_back(dynamic_cast<I_FieldEx*>(keys.get_Item(i).get()));
        ptrFields.push_back(dynamic_cast<I_FieldEx*>(ptrs.get_Item(i).get()));
        if (!keyFields.back() || !ptrFields.back()) return;
    }

    records->ForEach_1_Bit([&](RecID rec) {
        for (u32 i = 0; i < count; ++i) {
            ptrFields[i]->ReadRecValue(rec, ptrValues[i]);
            // Leaves this record only, not the walk over the records. One NULL decides the whole
            // tuple, so its remaining fields are not read.
            if (ptrValues[i]->get_IsNull()) return;
        }
        // The search settles the first pair, so its results are compared from the second pair on.
        // For the pointer tuple (5, 7) it finds the key records with 5 in the first field, and one
        // of them must hold 7 in the second.
        const smart_ptr<ArraySet> named = keyField->FindValueAsArraySet(ptrValues[0], nullptr, ~0u, false);
        const bool found = named && std::ranges::any_of(*named, [&](RecID keyRec) {
                               for (u32 i = 1; i < count; ++i) {
                                   keyFields[i]->ReadRecValue(keyRec, keyValues[i]);
                                   if (keyValues[i]->get_IsNull() || keyValues[i]->Compare(*ptrValues[i]) != 0)
                                       return false;
                               }
                               return true;
                           });
        // The error names the first pair even when a later pair is the one that differs.
        if (!found) ThrowPointerWithoutKey(*firstPtr, rec, *firstKey);
    });
}

}  // namespace kor
