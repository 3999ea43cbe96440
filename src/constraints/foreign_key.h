#pragma once

#include "constraints/constraint_imp.h"
#include "constraints/dependable_from_link.h"

namespace kor {

// A pointer field of one table whose values must name a key of another table, carried by a
// link on values that the foreign key owns. The foreign key asks the link whether a record
// being written may hold its pointer value; deletions and changes of key records reach the
// link through the key constraint, whose dependents the link joins while the foreign key is in
// the table. The foreign key has no schema row of its own: saving it saves its link under the
// database.
class Constraint_ForeignKey final : public Constraint_Imp_1 {
public:
    // `keyConstraint` is the referenced table's primary key or unique constraint, borrowed: it
    // refuses to go while the link depends on it.
    Constraint_ForeignKey(const String& name, EConstraintLevel level, I_FieldEx* pointerField,
                          const smart_ptr<I_Link>& link, I_Constraint* keyConstraint, bool temporary);

    EConstraintKind get_Kind() const override { return kConstraintForeignKey; }
    // The link's row carries the name, so the link is renamed first; a name that a table or
    // link of the database holds is refused there (`xLinkError` 0x81501) and changes nothing.
    // A rename that the link passes back while it renames itself is taken as it comes.
    void put_Name(const String& name) override;
    using Constraint_Imp_1::put_Name;
    void CheckInsert() override { CheckReference(); }
    void CheckUpdate(RecID) override { CheckReference(); }
    void CheckUpdateOfSet(const smart_ptr<Set>&) override {}
    void CheckDeletion(RecID) override {}
    bool UsesLink(const smart_ptr<I_Link>& link) const override { return link && link.get() == mLink.get(); }
    smart_ptr<I_Link> get_Link() const override { return mLink; }

    // The records already in the table are not checked.
    void Enforce() override {}
    void OnAdd() override { mKey->AddLink(mLink); }
    void OnRemove() override { mKey->RemoveLink(mLink); }

    void StoreProperties() override {}
    void Save(bool flush) override;

private:
    ~Constraint_ForeignKey() override = default;

    // The link decides whether the values being written may stand; 0x23502 when not.
    void CheckReference();

    smart_ptr<I_Link> mLink;
    I_Table* mOwnTable;
    DependableFromLink* mKey;
    bool mRenaming = false;
};

// The key constraint that a foreign key on `keyField` refers to: the primary key or a unique
// constraint of its table over that one field; null when there is none. A key of the table over
// another field is none: the referenced values must be unique themselves, or deleting one parent
// record would be judged by the records of another with the same value.
I_Constraint* FindKeyConstraint(I_Table& keyTable, const I_Field& keyField);

}  // namespace kor
