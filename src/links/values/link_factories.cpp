// The factories of links on values and the one that reads a link's description and makes a
// link of any kind.

#include "kor/exceptions.h"
#include "kshared/props/property_container.h"
#include "links/link_descriptions.h"
#include "links/link_factory.h"
#include "links/values/link_on_values.h"

namespace kor {

// The kind picks both the reader of the description and the factory. An unlisted kind gives null
// and no exception, so the caller has to test the result.
smart_ptr<I_Link> CreateLink(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name, u32 kind,
                             const smart_ptr<I_PropertyContainer>& properties, bool registerWithTables,
                             bool temporary) {
    // No description reads as an empty one: each kind refuses what it cannot do without.
    const smart_ptr<I_PropertyContainer> given = properties ? properties : make_counted<PropertyContainer>();
    switch (kind) {
        case kLinkOnValues: {
            const ValueLinkDescription d = ReadValueLinkDescription(*given);
            // One pair travels as two fields, several as two lists. The lists are dereferenced
            // below, so a description that is not one pair must carry both.
            if (d.get_IsOnePair())
                return CreateLinkOnValues(database, id, name, d.key, d.ptr, d.onDelete, d.onUpdate, registerWithTables,
                                          temporary);
            return CreateLinkOnValuesN(database, id, name, *d.keys, *d.ptrs, d.onDelete, d.onUpdate, registerWithTables,
                                       temporary);
        }
        case kLinkBinary: {
            // `registerWithTables` is not handed on for this kind or for object pointers; it
            // matters to links on values alone.
            const BinaryLinkDescription d = ReadBinaryLinkDescription(*given);
            return CreateBinaryLink(database, id, name, d.left, d.right, d.leftType, d.rightType, d.onDelete,
                                    d.storageType, temporary);
        }
        case kLinkObjectPtr:
            return CreateObjectPtrLink(name, given);
        default:
            return nullptr;
    }
}

smart_ptr<I_Link> CreateLinkOnValues(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                                     const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                                     EOnUpdate onUpdate, bool registerWithTables, bool temporary) {
    // Nothing is returned here, so a refusal comes as an exception. It is thrown before the object
    // exists, and neither table has heard of the link by then.
    CheckNewLinkOnValues(database.get(), name, key, ptr, onDelete, onUpdate, temporary);
    return smart_ptr<I_Link>(
        new Link_On_Values(database, id, name, key, ptr, onDelete, onUpdate, registerWithTables, temporary));
}

}  // namespace kor
