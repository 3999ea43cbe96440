#include <string>

#include "database/object/database_imp.h"
#include "frame/error_codes.h"
#include "frame/identifier.h"
#include "frame/names/name_checks.h"
#include "frame/names/unique_names.h"
#include "frame/notification/goods_imp.h"
#include "kor/constraint.h"
#include "kor/exceptions.h"
#include "kor/goods.h"
#include "kor/storages.h"
#include "links/link_factory.h"
#include "links/link_property_reading.h"
#include "search/join/join_table.h"
#include "table/table.h"

namespace kor {

namespace {

bool IsTemporaryKind(ETableKind kind) { return kind == kTableTemporary || kind == kTableDerived; }

// A binary link that joins a temporary table ends with that table: a schema row of it would
// name a table that the next open does not have, and files of its pairs would outlive it.
bool JoinsTemporaryTable(ELinkType type, const I_PropertyContainer& properties) {
    if (type != kLinkBinary) return false;
    for (const char* side : {"LeftTable", "RightTable"}) {
        const smart_ptr<I_Property> property = properties.get_Property(String(side));
        const smart_ptr<I_Table> table = property ? CastToTable(property->get_I_Unknown()) : nullptr;
        if (table && table->get_IsTemporary()) return true;
    }
    return false;
}

// A kind, storage type or storage kind outside its enumeration would build a table that no
// later call knows how to keep.
void CheckTableKinds(ETableKind kind, EStorageType storageType, ETableStorageKind storageKind) {
    const auto refuse = [](const char* what, u32 number) {
        const std::string text = std::string(what) + " " + std::to_string(number) +
                                 " for a new table; the kinds are 0 to 3, the storage types 0 to 2 and the "
                                 "record storage kinds 1 to 6";
        throw xFeatureError(err::kFeatureNotSupported, String(text.c_str()));
    };
    if (kind > kTableDerived) refuse("A table kind", kind);
    if (storageType > kStorageRAM) refuse("A storage type", storageType);
    if (storageKind < kTableStorageSeparate || storageKind > kTableStorageJoinBare)
        refuse("A record storage kind", storageKind);
}

}  // namespace

bool TableListsLink(const I_TableEx& table, const I_Link* link) {
    for (u16 i = 1; i <= table.get_LinkCount(); ++i)
        if (table.get_Link(i).get() == link) return true;
    return false;
}

namespace {

bool JoinsTable(const I_Link& link, const I_Table* table) {
    for (ELinkSide side : {kLeftSide, kRightSide})
        if (link.get_Table(side).get() == table) return true;
    return false;
}

// The links on values of other tables whose key lies in `table`: the table's keys cannot go
// while they stand.
String ForeignKeysFromOtherTables(const ArrayOfSmartPtrs<I_Link>& links, const I_Table* table) {
    String names;
    for (const auto& link : links) {
        if (!link || link->get_LinkType() != kLinkOnValues) continue;
        const smart_ptr<I_Table> key = link->get_Table(kLeftSide);
        const smart_ptr<I_Table> pointer = link->get_Table(kRightSide);
        if (key.get() != table || pointer.get() == table) continue;
        if (!names.isEmpty()) names += ", ";
        names += link->get_Name();
    }
    return names;
}

}  // namespace

// ---- tables

smart_ptr<I_Table> Database_imp::CreateTable(const String& name, ETableKind kind, EStorageType storageType,
                                             ETableStorageKind storageKind) {
    CheckTableKinds(kind, storageType, storageKind);
    if (storageType == kStorageRAM && kind == kTablePersistent) kind = kTableTemporary;
    // A join result is derived whatever it is asked to be: it never reaches the schema.
    if (storageKind == kTableStorageJoin || storageKind == kTableStorageJoinBare) kind = kTableDerived;
    // A made-up name serves the engine's own tables; one that a host keeps needs its own.
    if (name.isEmpty() && kind == kTablePersistent) throw xTableError(err::kInvalidTableName, name);
    String tableName = name;
    if (tableName.isEmpty()) {
        tableName =
            IsTemporaryKind(kind) ? MakeUniqueTmpTableName(*this, -mTempTableID) : MakeUniqueTableName(*this, mTableID);
    }
    if (!IsValidIdentifier(tableName)) throw xTableError(err::kInvalidTableName, tableName);
    // Read-only files take no new stored table: it could live only until the close.
    if ((kind == kTablePersistent || kind == kTableSystem) && get_IsOpen() && get_IsReadOnly())
        throw xDBError(err::kStorageIsReadOnly);
    CheckTableNameIsUnique(*this, tableName);
    smart_ptr<I_Table> table = MakeTableObject(tableName, kind, storageType, storageKind);
    if (get_IsOpen()) {
        auto tableEx = query_interface<I_TableEx>(table);
        try {
            if (auto storage = tableEx ? tableEx->get_Storage() : nullptr) storage->Create();
            if (kind == kTablePersistent || kind == kTableSystem)
                if (auto storable = query_interface<I_SchemaStorable>(table)) storable->Save(false);
        } catch (...) {
            // A table that could not be made leaves neither its files, nor its row, nor its name.
            ForgetHalfMadeTable(tableEx);
            throw;
        }
    }
    return table;
}

void Database_imp::ForgetHalfMadeTable(const smart_ptr<I_TableEx>& table) {
    if (!table) return;
    try {
        if (get_Schema() && !table->get_IsTemporary())
            if (auto storable = query_interface<I_SchemaStorable>(table); storable && storable->get_ItemRecID() != 0)
                get_Schema()->RemoveItem(storable.get());
    } catch (const xException&) {
        // The failure that brought us here is the one to report.
    }
    try {
        if (auto storage = table->get_Storage()) storage->ThrowOut();
    } catch (const xException&) {
        // As above: the files are a leftover at worst.
    }
    RemoveTableObject(table);
}

smart_ptr<I_TableEx> Database_imp::CreateTableEx(const String& name, ETableKind kind, EStorageType storageType,
                                                 ETableStorageKind storageKind) {
    return query_interface<I_TableEx>(CreateTable(name, kind, storageType, storageKind));
}

smart_ptr<I_Table> Database_imp::MakeTableObject(const String& name, ETableKind kind, EStorageType storageType,
                                                 ETableStorageKind storageKind) {
    if (storageKind == kTableStorageJoin || storageKind == kTableStorageJoinBare) {
        // A join result is a derived table in memory, numbered as a temporary one.
        smart_ptr<I_Table> table(Table_Join::Make(this, name, NextTableID(true), storageKind).get());
        mDerivedTables.AddItem(table);
        mTableNames.Add(table->get_Name(), table.get());
        return table;
    }
    EStorageType type = storageType == kStorageDefault ? mStorage->get_StorageType() : storageType;
    if (mStorage->get_StorageType() == kStorageRAM) type = kStorageRAM;
    const bool temporary = IsTemporaryKind(kind) || type == kStorageRAM;
    const i32 id = NextTableID(temporary);
    smart_ptr<I_Table> table(Table::Make(this, name, id, kind, type, storageKind).get());
    if (kind != kTableSystem) {
        if (auto* encryptable = dynamic_cast<Encryptable_Imp*>(table.get())) {
            encryptable->put_Encryptors(get_Encryptor(), get_Decryptor());
            Encryptable_Imp::AddChild(encryptable);
        }
    }
    (kind == kTableDerived ? mDerivedTables : mTables).AddItem(table);
    mTableNames.Add(table->get_Name(), table.get());
    return table;
}

smart_ptr<I_TableEx> Database_imp::NewBlankTable() {
    smart_ptr<Table> table = Table::MakeBlank(this);
    mTables.AddItem(smart_ptr<I_Table>(table.get()));
    return table;
}

void Database_imp::DropTable(const smart_ptr<I_Table>& given) {
    const smart_ptr<I_Table> plain = given;
    if (!plain) throw xInternalError(err::kNullArgument, "DropTable, no table to drop");
    // Every refusal comes before the first change. A table of another database, or one dropped
    // already, is no table here: its schema row number and files belong to someone else. A
    // cursor is no stored table either.
    const smart_ptr<I_TableEx> table = query_interface<I_TableEx>(plain);
    if (!table) throw xTableError(err::kTableNotFound, plain->get_Name());
    const u32 at = mTables.FindIndex(plain.get());
    if (at == 0 && mDerivedTables.FindIndex(plain.get()) == 0)
        throw xTableError(err::kTableNotFound, table->get_Name());
    if (table->get_IsBusy()) throw xTableError(err::kTableInUse, table->get_Name());
    if (at != 0 && at <= get_SystemTableCount()) throw xTableError(err::kTableInUse, table->get_Name());
    if (at != 0 && !table->get_IsTemporary() && get_IsReadOnly()) throw xDBError(err::kStorageIsReadOnly);
    if (const smart_ptr<I_Consumer> consumer = FirstConsumerBesidesOwnTriggers(*table))
        throw xTableError(err::kTableInUse, table->get_Name(), consumer->get_Description());
    if (const String names = ForeignKeysFromOtherTables(mLinks, plain.get()); !names.isEmpty())
        throw xConstraintError(err::kConstraintHasDependents, table->get_Name(), table->get_Name(), names);

    for (u32 i = mTriggers.get_Count(); i >= 1; --i) {
        const smart_ptr<I_Trigger> trigger = mTriggers.get_Item(i);
        if (trigger && trigger->get_TriggeringObjectType() == kTriggeringTable && trigger->get_Table() == table)
            DropTrigger(trigger);
    }
    // The links go before the constraints: a key that the table's own foreign key leans on
    // can go only once that foreign key has gone with its link.
    if (table->get_LinkCount() > 0) table->RemoveAllLinks();
    for (u32 i = mLinks.get_Count(); i >= 1; --i) {
        if (i > mLinks.get_Count()) continue;
        const smart_ptr<I_Link> link = mLinks.get_Item(i);
        if (link && JoinsTable(*link, plain.get())) DropLink(link);
    }
    if (auto constraints = query_interface<I_Constrainable>(table)) {
        for (u16 n = constraints->get_ConstraintCount(); n > 0; --n)
            if (auto first = constraints->get_Constraint(u16(1))) constraints->DropConstraint(first);
    }
    if (get_Schema() && !table->get_IsTemporary())
        if (auto storable = query_interface<I_SchemaStorable>(table); storable && storable->get_ItemRecID() != 0)
            get_Schema()->RemoveItem(storable.get());
    // Once its row has gone the table goes from memory too: files the disk refuses to let go
    // of now go with the next flush, or are a leftover at worst. (Open: a closed field storage
    // has let go of the files it would delete.)
    if (auto storage = table->get_Storage()) {
        try {
            storage->ThrowOut();
        } catch (const xException&) {
            // See above.
        }
    }
    RemoveTableObject(table);
}

// ---- links

smart_ptr<I_Link> Database_imp::CreateLink(const String& name, ELinkType type,
                                           const smart_ptr<I_PropertyContainer>& properties, bool temporary,
                                           bool registerWithTables) {
    if (!IsValidIdentifier(name)) throw xLinkError(err::kInvalidLinkName, name);
    if (!properties) throw xLinkError(err::kNullArgument, "Database::CreateLink");
    CheckLinkNameIsUnique(*this, name);
    if (JoinsTemporaryTable(type, *properties)) {
        temporary = true;
        if (const smart_ptr<I_Property> storage = properties->get_Property(String("StorageType")))
            storage->put_Long(kStorageRAM);
    }
    smart_ptr<I_Link> link = MakeLinkObject(name, type, properties, registerWithTables, temporary);
    // While the schema is read, the link's files and row exist already.
    if (link && get_IsOpen() && !get_IsLoading()) {
        try {
            link->Create();
            if (!temporary && mStorage->get_StorageType() != kStorageRAM)
                if (auto storable = query_interface<I_SchemaStorable>(link)) {
                    storable->put_Owner(this);
                    storable->Save(false);
                }
        } catch (...) {
            // A link that could not be made is taken off its tables and the list again.
            try {
                DropLink(link);
            } catch (const xException&) {
                // The failure that brought us here is the one to report.
            }
            throw;
        }
    }
    return link;
}

smart_ptr<I_Link> Database_imp::MakeLinkObject(const String& name, ELinkType type,
                                               const smart_ptr<I_PropertyContainer>& properties,
                                               bool registerWithTables, bool temporary) {
    static const String kStorageTypeProperty("StorageType");
    const smart_ptr<I_Property> property = properties ? properties->get_Property(kStorageTypeProperty) : nullptr;
    i32 storageType = property ? property->get_Long() : i32(kStorageDefault);
    if (storageType == kStorageDefault) storageType = mStorage->get_StorageType();
    if (mStorage->get_StorageType() == kStorageRAM) storageType = kStorageRAM;
    if (property) property->put_Long(storageType);
    const bool isTemporary = temporary || storageType == kStorageRAM;
    const i32 id = NextLinkID(isTemporary);
    smart_ptr<I_Link> link = kor::CreateLink(smart_ptr<I_DatabaseEx>(this), static_cast<u32>(id), name, type,
                                             properties, registerWithTables, temporary);
    if (link) RegisterLink(link);
    return link;
}

void Database_imp::RegisterLink(const smart_ptr<I_Link>& link) {
    if (link && !mLinks.FindIndex(link.get())) mLinks.AddItem(link);
}

void Database_imp::DropLink(const smart_ptr<I_Link>& given) {
    // Held here: `given` may be an entry of the list it leaves.
    const smart_ptr<I_Link> link = given;
    if (!link) throw xInternalError(err::kNullArgument, "DropLink, no link to drop");
    // Another database's link keeps its pairs and its schema row there.
    if (const auto left = query_interface<I_TableEx>(link->get_Table(kLeftSide)))
        if (left->get_DatabaseEx().get() != static_cast<I_DatabaseEx*>(this))
            throw xLinkError(err::kLinkNotFound, link->get_Name());
    if (const u32 at = mLinks.FindIndex(link.get())) mLinks.RemoveItemByIndex(at);
    for (ELinkSide side : {kLeftSide, kRightSide}) {
        if (side > link->get_TableCount()) break;
        auto table = query_interface<I_TableEx>(link->get_Table(side));
        if (table && TableListsLink(*table, link.get())) table->RemoveLink(link);
    }
    // The link's own row: an ObjectPtr field keeps its field row, which its table removes when
    // the field goes.
    if (get_Schema() && !link->get_IsTemporary())
        if (I_SchemaStorable* part = SchemaPartOf(link); part && part->get_ItemRecID() != 0)
            get_Schema()->RemoveItem(part);
    // A binary link keeps its pairs in files of its own; a later link of the same ID would meet them.
    if (link->get_LinkType() == kLinkBinary) {
        if (link->get_IsOpen()) link->Close();
        link->ThrowOut();
    }
}

}  // namespace kor
