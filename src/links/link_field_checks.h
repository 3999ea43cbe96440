#pragma once

#include "kor/field.h"
#include "kshared/props/link_rules.h"

// The checks a link on values passes before it is made: its key field and pointer field must
// fit each other and the rules, and the pointer values already stored must each name a key.
namespace kor {

// Throws unless `key` can be the key and `ptr` the pointer of a link with these rules:
//   either field missing                      xFieldError 0x8050B
//   value categories differ, or `ptr` is an ObjectPtr
//                                             xLinkError 0x81508 (key, pointer)
//   key values larger than pointer values     0x81509 (pointer, key)
//   SET NULL on a pointer that is not nullable 0x81510 (pointer)
//   key not unique / not indexed, unless it is an identity field
//                                             0x81511 / 0x81512 (key)
//   pointer not indexed                       0x81513 (pointer)
//   a stored pointer value without its key    0x81524 (pointer, record, key)
// With `skipChecks` (a temporary link) only the first is checked.
void CheckKeyAndPtrFields(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                          EOnUpdate onUpdate, bool skipChecks);
// The same checks without the one of the stored pointer values.
void CheckKeyAndPtrKinds(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                         EOnUpdate onUpdate, bool skipChecks);

// Throws `xLinkError` 0x81524 for the first pointer record, in the order of pointer values,
// whose value no key record holds; NULL pointers name nothing and pass. Both fields become
// indexed, and the two indexes are walked side by side once. Fields without an index after
// that are not checked.
void CheckExistingPointerValues(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr);

// The same for a link on several pairs, whose pointer tuples name key records as a whole: a
// tuple with a NULL names nothing and passes; a whole one must equal the key tuple of a key
// record, else `xLinkError` 0x81524 (first pointer field, record, first key field) for the
// lowest such pointer record. The key fields are unique, so each tuple is looked up once in
// the index of the first key field.
void CheckExistingPointerTuples(const FieldList& keys, const FieldList& ptrs);

}  // namespace kor
