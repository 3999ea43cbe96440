#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

class I_Field;
class I_Link;
class I_PropertyContainer;
class I_Table;
class Set;

// The kinds of constraints, in the order a table keeps them: a primary key is always first.
// Generated names begin with the kind's prefix.
enum EConstraintKind : u32 {
    kConstraintPrimaryKey = 0,  // "PK_"
    kConstraintUnique = 1,      // "U_"
    kConstraintCheck = 2,       // "CK_"
    kConstraintForeignKey = 3,  // "FK_"
    kConstraintIndex = 4,       // "I_"
};

// A word that a constraint keeps and stores with itself. Constraints a field makes for
// itself get kConstraintOfField, those the table makes kConstraintOfTable; the engine reads
// neither. kConstraintOfEngine marks the index the engine keeps for its own use (a sort ranks
// the records of a field through one): it is kept current and stored like any index, but it
// is not an index that anyone asked for.
enum EConstraintLevel : u32 {
    kConstraintOfField = 0,
    kConstraintOfTable = 1,
    kConstraintOfEngine = 2,
};

// A rule over the records of one table. The table calls the checks before it writes; a check
// refuses by throwing xConstraintError. A constraint borrows its table, fields and links.
class I_Constraint : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 352;

    // Before a record is added from the fields' current values.
    virtual void CheckInsert() = 0;
    // Before record `rec` is updated from the fields' current values.
    virtual void CheckUpdate(RecID rec) = 0;
    // Before the records of `records` are all updated with one set of values.
    virtual void CheckUpdateOfSet(const smart_ptr<Set>& records) = 0;
    // Before record `rec` (0: the table's current record) is deleted.
    virtual void CheckDeletion(RecID rec) = 0;
    // Passes a change or a deletion of key record `rec` to the links that rely on the key.
    virtual void UpdateDependents(RecID rec) = 0;
    virtual void DeleteDependents(RecID rec) = 0;

    virtual EConstraintKind get_Kind() const = 0;
    virtual EConstraintLevel get_Level() const = 0;
    // A temporary constraint is never written to the schema.
    virtual bool get_IsTemporary() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual void put_Name(const UChar* name) = 0;
    // 1-based; null outside 1 to the count.
    virtual smart_ptr<I_Field> get_Field(u16 index) const = 0;
    virtual u16 get_FieldCount() const = 0;
    virtual bool RefersToField(const smart_ptr<I_Field>& field) const = 0;
    // The link a foreign key owns; other kinds have none.
    virtual bool UsesLink(const smart_ptr<I_Link>& link) const = 0;
    virtual smart_ptr<I_Link> get_Link() const = 0;

    // Puts the constraint in force over the existing records; refuses when they break it.
    virtual void Enforce() = 0;
    // The table has taken the constraint out of its list.
    virtual void OnRemove() = 0;
    // The table has entered the constraint into its list.
    virtual void OnAdd() = 0;
};

// An object that keeps constraints: a table. Its list is ordered by kind.
class I_Constrainable : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 351;

    virtual u16 get_ConstraintCount() const = 0;
    // Names compare exactly; null when none.
    virtual smart_ptr<I_Constraint> get_Constraint(const String& name) const = 0;
    // 1-based; null outside 1 to the count.
    virtual smart_ptr<I_Constraint> get_Constraint(u16 position) const = 0;
    // While true, `AddConstraint` still names a constraint and refuses a second primary key
    // or a name in use, but enters nothing into the list. The constraint factory sets it
    // while it builds a primary key or a foreign key, so that the constraints those make
    // on the side (the index of a foreign key's pointer field) stay out of the list.
    virtual void put_IgnoreConstraints(bool ignore) = 0;
    // Puts a constraint that is already in the list in force and stores it.
    virtual void ActivateConstraint(const smart_ptr<I_Constraint>& constraint) = 0;
    // Names, admits and enters a constraint; it is in force after `ActivateConstraint`.
    virtual void AddConstraint(const smart_ptr<I_Constraint>& constraint) = 0;
    // Nothing when the constraint is not in the list.
    virtual void DropConstraint(const smart_ptr<I_Constraint>& constraint) = 0;
    virtual void DropConstraint(const String& name) = 0;
    // Rebuilds which constraints hold which fields, after a change of either.
    virtual void RebuildConstraintSets() = 0;
};

// Makes a constraint of `kind` on `table` over the fields its properties name and adds it to
// the table; it takes effect through `ActivateConstraint`. The properties by kind:
//   primary key "PrimaryKey", unique "Unique", index "Index": an I_FieldEx of the table, or a
//     list of exactly one field;
//   foreign key "Key" (the referenced field) and "Ptr" (the pointer field of `table`), with
//     the link rules of `Create_ForeignKey_Properties`.
// An empty name is generated from the kind, the table and the field. A kind outside the
// enumeration answers null.
KOR_API smart_ptr<I_Constraint> CreateConstraint(const smart_ptr<I_Table>& table, const String& name,
                                                 EConstraintKind kind, EConstraintLevel level, bool temporary,
                                                 const smart_ptr<const I_PropertyContainer>& properties);

// True when the field is indexed and no constraint but the engine's own keeps its index.
KOR_API bool HasOnlyEngineIndex(const I_Field& field);

// The engine's own index constraints of a field go; the index goes with them.
KOR_API void DropEngineIndex(I_Field& field);

}  // namespace kor
