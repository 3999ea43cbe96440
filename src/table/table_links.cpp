#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "table/table.h"

namespace kor {

void Table::AddLink(const smart_ptr<I_Link>& link) {
    if (!link) return;
    if (link->get_Table(kLeftSide).get() != this && link->get_Table(kRightSide).get() != this)
        throw xLinkError(err::kTableNotInLink, mName, link->get_Name());
    for (const smart_ptr<I_Link>& item : mLinks)
        if (item.get() == link.get()) return;
    mLinks.AddItem(link);
}

void Table::RemoveLink(const smart_ptr<I_Link>& link) {
    if (!link) return;
    // A foreign key and its link share a name, but so may a key of this table: only the
    // foreign key that runs on this very link goes.
    if (link->get_LinkType() == kLinkOnValues) DropForeignKeyOf(*link);
    for (u32 i = 1; i <= mLinks.get_Count(); ++i) {
        if (mLinks.get_Item(i).get() == link.get()) {
            mLinks.RemoveItemByIndex(i);
            return;
        }
    }
}

void Table::RemoveAllLinks() {
    // Each step may take one or more links out of the list behind the current position, so
    // the entry is read afresh at every step.
    for (u16 position = u16(mLinks.get_Count()); position >= 1; --position) {
        if (position > mLinks.get_Count()) continue;
        const smart_ptr<I_Link> link = mLinks.get_Item(position);
        switch (link->get_LinkType()) {
            case kLinkBinary:
            case kLinkOnValues:
                if (mDatabase != nullptr)
                    mDatabase->DropLink(link);
                else
                    RemoveLink(link);
                break;
            case kLinkObjectPtr: {
                auto* pointer = static_cast<I_FldObjectPtr*>(link->QueryInterface(I_FldObjectPtr::kIID));
                if (pointer == nullptr) break;
                if (pointer->get_Target().get() == static_cast<I_Table*>(this)) {
                    // A pointer of some table into this one: it points nowhere from now on. The
                    // pointer of another table stays with its column, and the database forgets
                    // its link, row and all, as the next open would find it; one of this table
                    // goes with the table. The column's own table goes on asking it about its
                    // writes, which now take no pointer but 0.
                    auto* field = static_cast<I_Field*>(link->QueryInterface(I_Field::kIID));
                    smart_ptr<I_Table> owner = field != nullptr ? field->get_Table() : nullptr;
                    auto* ex = owner ? static_cast<I_TableEx*>(owner->QueryInterface(I_TableEx::kIID)) : nullptr;
                    const bool other = ex != nullptr && ex != static_cast<I_TableEx*>(this);
                    if (mDatabase != nullptr && other) mDatabase->DropLink(link);
                    pointer->put_Target(nullptr);
                    RemoveLink(link);
                    if (other) ex->AddLink(link);
                } else if (mDatabase != nullptr) {
                    mDatabase->DropLink(link);
                } else {
                    RemoveLink(link);
                }
                break;
            }
        }
    }
}

smart_ptr<I_Link> Table::get_Link(const String& name) const {
    for (const smart_ptr<I_Link>& link : mLinks)
        if (link->get_Name().caseCompare(name) == 0) return link;
    return nullptr;
}

smart_ptr<I_Link> Table::get_Link(u16 position) const {
    if (position == 0 || position > mLinks.get_Count()) return nullptr;
    return mLinks.get_Item(position);
}

void Table::CheckDeletionAllowed(RecID rec) const {
    if (rec == 0) rec = get_RecID();
    const smart_ptr<I_Table> self(const_cast<Table*>(this));
    for (u32 i = mLinks.get_Count(); i >= 1; --i) {
        const smart_ptr<I_Link>& link = mLinks.get_Item(i);
        if (rec == 0 || !link->IsDeletionAllowedFor(self, rec, false))
            throw xLinkError(err::kDeletionRestricted, link->get_Name());
    }
}

void Table::CheckUpdateAllowed(RecID rec) const {
    if (mLinks.get_IsEmpty()) return;
    const smart_ptr<I_Table> self(const_cast<Table*>(this));
    for (u32 i = mLinks.get_Count(); i >= 1; --i) {
        const smart_ptr<I_Link>& link = mLinks.get_Item(i);
        if (!link->IsUpdateAllowedFor(self, rec, false)) throw xLinkError(err::kDeletionRestricted, link->get_Name());
    }
}

void Table::CascadeDeletion(RecID rec) {
    for (u32 i = mLinks.get_Count(); i >= 1; --i) {
        if (i > mLinks.get_Count()) continue;
        mLinks.get_Item(i)->DeleteLinkedRecords(rec, this, true);
        // A link's rule may have moved the current record.
        if (get_RecID() != rec) GoToRecord(rec);
    }
}

void Table::CascadeUpdate(RecID rec) {
    if (mHoldBack) return;
    for (u32 i = mLinks.get_Count(); i >= 1; --i)
        if (i <= mLinks.get_Count()) mLinks.get_Item(i)->UpdateLinkedRecords(rec, this, true);
}

}  // namespace kor
