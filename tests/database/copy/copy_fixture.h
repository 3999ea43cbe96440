#pragma once

// Databases on disk with their own schema tables, tables filled by field name, and readings of
// what a copy made, by the "tag" values that mark each record, so that a copy that renumbers
// records can be compared with the source by hand.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/array_set.h"
#include "kshared/values/value.h"

namespace kor::test {

using Values = std::map<std::string, i64>;  // by field name; a negative value is NULL
using Pairs = std::set<std::pair<i64, i64>>;

inline constexpr i64 kNull = -1;

class CopyTest : public testing::Test {
protected:
    // An open database with its schema tables, making triggers as an SQL database does.
    smart_ptr<DatabaseWithTriggers> MakeDatabase(const char* name) {
        smart_ptr<DatabaseWithTriggers> database = make_counted<DatabaseWithTriggers>();
        database->MakeSchema();
        database->put_Location(place.Location(name));
        database->Create();
        return database;
    }

    static smart_ptr<I_TableEx> Table(const smart_ptr<DatabaseWithTriggers>& database, const char* name) {
        return database->CreateTableEx(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    }
    static smart_ptr<I_FieldEx> Field(const smart_ptr<I_TableEx>& table, const char* name, VALUE_TYPE type,
                                      u16 flags = kFieldNullable, const smart_ptr<I_PropertyContainer>& p = nullptr) {
        return table->AddFieldEx(String(name), type, flags, p);
    }
    static smart_ptr<I_FieldEx> Pointer(const smart_ptr<I_TableEx>& owner, const smart_ptr<I_TableEx>& target,
                                        const char* name, u16 flags = kFieldNullable | kFieldIndexed) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(target.get()))));
        properties->Add(new Prop_OnDeletion(kOnDeletionSetNull));
        return owner->AddFieldEx(String(name), kTypeObjectPtr, flags, properties);
    }
    static smart_ptr<I_Link> ForeignKey(const smart_ptr<DatabaseWithTriggers>& database, const char* name,
                                        const smart_ptr<I_FieldEx>& key, const smart_ptr<I_FieldEx>& ptr) {
        return database->CreateLink(
            String(name), kLinkOnValues,
            smart_ptr<I_PropertyContainer>(Create_ForeignKey_Properties(smart_ptr<I_Unknown>(key.get()),
                                                                        smart_ptr<I_Unknown>(ptr.get()),
                                                                        kOnDeletionSetNull, kOnUpdateCascade)
                                               .get()),
            false, true);
    }
    static smart_ptr<I_Link> Binary(const smart_ptr<DatabaseWithTriggers>& database, const char* name,
                                    const smart_ptr<I_TableEx>& left, const smart_ptr<I_TableEx>& right,
                                    ELinkCardinality leftType, ELinkCardinality rightType) {
        return database->CreateLink(
            String(name), kLinkBinary,
            smart_ptr<I_PropertyContainer>(
                Create_Binary_Link_Properties(smart_ptr<I_Unknown>(static_cast<I_Table*>(left.get())),
                                              smart_ptr<I_Unknown>(static_cast<I_Table*>(right.get())), leftType,
                                              rightType, kOnDeletionSetNull, kStorageDefault)
                    .get()),
            false, true);
    }

    // Adds a record with these values; the other fields take their defaults.
    static RecID Add(const smart_ptr<I_TableEx>& table, const Values& values) {
        table->SetBlank(kKeepOldValue);
        for (const auto& [name, value] : values) {
            const smart_ptr<I_Field> field = table->get_Field(String(name.c_str()));
            if (value < 0) {
                field->put_IsNull(true, kKeepOldValue);
                continue;
            }
            const smart_ptr<I_Value> written = field->get_ValueForChange(kKeepOldValue);
            written->put_IsNull(false);
            written->put_LLong(value);
        }
        return table->AddRecord();
    }

    // The stored value of a field in a record, kNull for NULL.
    static i64 Stored(const smart_ptr<I_Table>& table, const char* name, RecID rec) {
        const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(table->get_Field(String(name)));
        const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        field->ReadRecValue(rec, value);
        return value->get_IsNull() ? kNull : value->get_LLong();
    }

    // For each live record, its tag and the value of `name`.
    static Pairs TagsWith(const smart_ptr<I_Table>& table, const char* name) {
        Pairs pairs;
        for (RecID rec = 1; rec <= table->get_PhysicalRecordCount(); ++rec)
            if (table->IsRecordExists(rec)) pairs.insert({Stored(table, "tag", rec), Stored(table, name, rec)});
        return pairs;
    }

    // For each live record, its tag and the tag of the record of `target` that `name` names,
    // kNull for none.
    static Pairs TagsPointedAt(const smart_ptr<I_Table>& table, const char* name, const smart_ptr<I_Table>& target) {
        Pairs pairs;
        for (const auto& [tag, rec] : TagsWith(table, name))
            pairs.insert({tag, rec < 0 ? kNull : Stored(target, "tag", RecID(rec))});
        return pairs;
    }

    // The tags of every linked pair, the left record's first.
    static Pairs LinkedTags(const smart_ptr<I_Link>& link) {
        const smart_ptr<I_Table> left = link->get_Table(kLeftSide);
        const smart_ptr<I_Table> right = link->get_Table(kRightSide);
        Pairs pairs;
        for (RecID rec = 1; rec <= left->get_PhysicalRecordCount(); ++rec) {
            if (!left->IsRecordExists(rec)) continue;
            if (const smart_ptr<ArraySet> partners = link->FindLinked(rec, left, right, false))
                for (const RecID partner : *partners)
                    pairs.insert({Stored(left, "tag", rec), Stored(right, "tag", partner)});
        }
        return pairs;
    }

    static std::vector<std::string> FieldNames(const smart_ptr<I_Table>& table) {
        std::vector<std::string> names;
        for (u16 p = 1; p <= table->get_FieldCount(); ++p) names.push_back(table->get_Field(p)->get_Name().toUTF8());
        return names;
    }

    StoragePlace place;
};

}  // namespace kor::test
