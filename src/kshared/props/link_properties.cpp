/*
 * Builds the property lists that describe links between tables, one for binary links and one for
 * links on values. Each call makes a fresh container and adds its settings in a fixed order, which
 * is also their order by position. Nothing is checked here: a null table or key is stored as null.
 */
#include "kshared/props/link_properties.h"

#include "kshared/props/named_properties.h"

namespace kor {

smart_ptr<PropertyContainer> Create_Binary_Link_Properties(smart_ptr<I_Unknown> leftTable,
                                                           smart_ptr<I_Unknown> rightTable, u32 leftType, u32 rightType,
                                                           EOnDeletion onDeletion, EStorageType storageType) {
    auto properties = make_counted<PropertyContainer>();
    // The pointers arrive by value and are moved on, so the property takes over the reference the
    // caller handed in.
    properties->Add(make_counted<PropertyIUnknown>("LeftTable", std::move(leftTable)));
    properties->Add(make_counted<PropertyIUnknown>("RightTable", std::move(rightTable)));
    properties->Add(make_counted<PropertyLong>("LeftType", static_cast<i32>(leftType)));
    properties->Add(make_counted<PropertyLong>("RightType", static_cast<i32>(rightType)));
    properties->Add(make_counted<Prop_OnDeletion>(onDeletion));
    properties->Add(make_counted<PropertyLong>("StorageType", static_cast<i32>(storageType)));
    return properties;
}

namespace internal {

// The two names must differ in more than letter case, because Add would otherwise replace the key
// with the pointer. The rules bring their own names, "OnDeletion" and "OnUpdate".
smart_ptr<PropertyContainer> MakeForeignKeyProperties(const char* keyName, const char* ptrName,
                                                      smart_ptr<I_Unknown> key, smart_ptr<I_Unknown> ptr,
                                                      EOnDeletion onDeletion, EOnUpdate onUpdate) {
    auto properties = make_counted<PropertyContainer>();
    properties->Add(make_counted<PropertyIUnknown>(keyName, std::move(key)));
    properties->Add(make_counted<PropertyIUnknown>(ptrName, std::move(ptr)));
    properties->Add(make_counted<Prop_OnDeletion>(onDeletion));
    properties->Add(make_counted<Prop_OnUpdate>(onUpdate));
    return properties;
}

}  // namespace internal

}  // namespace kor
