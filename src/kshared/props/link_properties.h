#pragma once

#include "kshared/base/arrays.h"
#include "kshared/props/link_rules.h"
#include "kshared/props/property_container.h"

namespace kor {

// The settings of a binary link, as its factory reads them: "LeftTable" and "RightTable"
// (the tables), "LeftType" and "RightType" (1: a side of one record, 0: of many),
// "OnDeletion" and "StorageType". Values are kept as given.
KSHARED_API smart_ptr<PropertyContainer> Create_Binary_Link_Properties(smart_ptr<I_Unknown> leftTable,
                                                                       smart_ptr<I_Unknown> rightTable, u32 leftType,
                                                                       u32 rightType, EOnDeletion onDeletion,
                                                                       EStorageType storageType);

namespace internal {
KSHARED_API smart_ptr<PropertyContainer> MakeForeignKeyProperties(const char* keyName, const char* ptrName,
                                                                  smart_ptr<I_Unknown> key, smart_ptr<I_Unknown> ptr,
                                                                  EOnDeletion onDeletion, EOnUpdate onUpdate);
}  // namespace internal

// The settings of a link on values: the key field as "Key", the pointer field as "Ptr",
// "OnDeletion" and "OnUpdate".
inline smart_ptr<PropertyContainer> Create_ForeignKey_Properties(smart_ptr<I_Unknown> key, smart_ptr<I_Unknown> ptr,
                                                                 EOnDeletion onDeletion, EOnUpdate onUpdate) {
    return internal::MakeForeignKeyProperties("Key", "Ptr", std::move(key), std::move(ptr), onDeletion, onUpdate);
}

// A link on several pairs of fields: the arrays, in pair order, as "Keys" and "Ptrs".
template <class T>
smart_ptr<PropertyContainer> Create_ForeignKey_Properties(const smart_ptr<ArrayOfSmartPtrs<T>>& keys,
                                                          const smart_ptr<ArrayOfSmartPtrs<T>>& ptrs,
                                                          EOnDeletion onDeletion, EOnUpdate onUpdate) {
    return internal::MakeForeignKeyProperties("Keys", "Ptrs", smart_ptr<I_Unknown>(keys.get()),
                                              smart_ptr<I_Unknown>(ptrs.get()), onDeletion, onUpdate);
}

}  // namespace kor
