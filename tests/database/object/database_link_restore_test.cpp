#include <gtest/gtest.h>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/constraint.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"

namespace kor {
namespace {

using test::StoragePlace;

smart_ptr<Database> MakeDatabase(const StoragePlace& place) {
    smart_ptr<Database> made = make_counted<Database>(kStorageDisk);
    made->MakeSchema();
    made->put_Location(place.Location("shop"));
    return made;
}

void Put(I_TableEx& table, const char* field, u32 value) {
    table.get_FieldEx(String(field))->get_ValueForChange(kKeepOldValue)->put_ULong(value);
}

// A link on one pair made by the host, not by a foreign key, over an identity key: the key
// table has no primary key or unique constraint for a foreign key to refer to. It comes back
// as the link it was, with its rules, and no constraint appears.
TEST(DatabaseLinkRestore, AOnePairLinkWithoutAKeyConstraintComesBackAsItWas) {
    StoragePlace place;
    {
        auto database = MakeDatabase(place);
        database->Create();
        auto people =
            database->CreateTableEx(String("people"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        auto pets = database->CreateTableEx(String("pets"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        auto id = people->AddField(String("id"), kTypeULong, kFieldAutoInc, nullptr);
        auto owner = pets->AddField(String("owner"), kTypeULong, kFieldNullable | kFieldIndexed, nullptr);
        auto keys = make_counted<FieldList>();
        auto ptrs = make_counted<FieldList>();
        keys->AddItem(smart_ptr<I_Field>(id.get()));
        ptrs->AddItem(smart_ptr<I_Field>(owner.get()));
        auto rules = make_counted<PropertyContainer>();
        rules->Add(make_counted<PropertyIUnknown>(String("Keys"), keys));
        rules->Add(make_counted<PropertyIUnknown>(String("Ptrs"), ptrs));
        rules->Add(make_counted<PropertyLong>(String("OnDeletion"), kOnDeletionCascade));
        rules->Add(make_counted<PropertyLong>(String("OnUpdate"), kOnUpdateRestrict));
        ASSERT_TRUE(database->CreateLink(String("owns"), kLinkOnValues, rules, false, true));
        for (int i = 0; i < 2; ++i) people->AddRecord();
        for (u32 who : {1u, 2u, 2u}) {
            Put(*pets, "owner", who);
            pets->AddRecord();
        }
        database->Close();
    }
    auto database = MakeDatabase(place);
    database->Open();
    const smart_ptr<I_Link> link = database->get_Link(String("owns"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_LinkType(), kLinkOnValues);
    EXPECT_EQ(link->get_OnDelete(), kOnDeletionCascade);
    EXPECT_EQ(link->get_OnUpdate(), kOnUpdateRestrict);
    auto people = query_interface<I_TableEx>(database->get_Table(String("people")));
    auto pets = query_interface<I_TableEx>(database->get_Table(String("pets")));
    ASSERT_TRUE(people && pets);
    EXPECT_FALSE(query_interface<I_Constrainable>(pets)->get_Constraint(String("owns")));
    EXPECT_EQ(link->CountLinked(2, people, pets, false), 2u);

    // The cascade still acts: the two pets of the second person go with them.
    people->DeleteRecord(2);
    EXPECT_EQ(pets->get_RecordCount(), 1u);
}

// A foreign key keeps no row of its own: its link's row carries the name. Renaming either
// renames the other, so both names hold after a reopen; a name another link holds is refused
// and leaves both as they were.
TEST(DatabaseLinkRestore, ARenamedForeignKeyKeepsItsNewNameAfterAReopen) {
    StoragePlace place;
    {
        auto database = MakeDatabase(place);
        database->Create();
        auto people =
            database->CreateTableEx(String("people"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        auto pets = database->CreateTableEx(String("pets"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        auto id = people->AddField(String("id"), kTypeLong, kFieldIndexed | kFieldUnique, nullptr);
        auto owner = pets->AddField(String("owner"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        auto vet = pets->AddField(String("vet"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        auto foreignKey = [&](const char* name, const smart_ptr<I_Field>& pointer) {
            return pets->CreateConstraint(
                String(name), kConstraintForeignKey, false,
                smart_ptr<I_PropertyContainer>(Create_ForeignKey_Properties(smart_ptr<I_Unknown>(id.get()),
                                                                            smart_ptr<I_Unknown>(pointer.get()),
                                                                            kOnDeletionCascade, kOnUpdateCascade)
                                                   .get()));
        };
        const smart_ptr<I_Constraint> owns = foreignKey("owns", smart_ptr<I_Field>(owner.get()));
        foreignKey("treats", smart_ptr<I_Field>(vet.get()));
        owns->put_Name(String("belongs"));
        EXPECT_EQ(test::CodeOf([&] { owns->put_Name(String("treats")); }), err::kLinkNameNotUnique);
        EXPECT_EQ(owns->get_Name(), String("belongs"));
        EXPECT_TRUE(database->get_Link(String("belongs")));
        EXPECT_FALSE(database->get_Link(String("owns")));
        database->Close();
    }
    auto database = MakeDatabase(place);
    database->Open();
    auto pets = query_interface<I_Constrainable>(database->get_Table(String("pets")));
    ASSERT_TRUE(pets);
    EXPECT_TRUE(pets->get_Constraint(String("belongs")));
    EXPECT_FALSE(pets->get_Constraint(String("owns")));
    EXPECT_TRUE(database->get_Link(String("belongs")));
    EXPECT_TRUE(pets->get_Constraint(String("treats")));

    // Renamed as a link, it is renamed as a foreign key too.
    database->get_Link(String("belongs"))->put_Name(String("keeps"));
    EXPECT_TRUE(pets->get_Constraint(String("keeps")));
    EXPECT_FALSE(pets->get_Constraint(String("belongs")));
}

}  // namespace
}  // namespace kor
