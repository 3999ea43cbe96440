#pragma once

// Engine tables over the RAM volumes of a database double, with links of every kind made
// between them: binary links through their factory, links on values over Long fields, and
// ObjectPtr fields. The pairs a link holds are read through its searches and compared with a
// set of pairs worked out by hand.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "kor/exceptions.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "links/binary/binary_link_fixture.h"
#include "links/conversion/link_conversion.h"
#include "links/link_lookup.h"

namespace kor::test {

using Pairs = std::set<std::pair<RecID, RecID>>;

// The database of the binary links' tests, which also finds, registers, counts and drops
// links.
class ConversionDatabase final : public LinkDatabase {
public:
    ConversionDatabase() : LinkDatabase(new RamDatabaseStorage) {}
    smart_ptr<I_Schema> get_Schema() const override { return nullptr; }
    smart_ptr<I_Link> get_Link(const String& name) const override { return FindLinkByName(links, name); }
    i32 NextLinkID(bool temporary) override { return temporary ? --lastTemporary : ++last; }
    void RegisterLink(const smart_ptr<I_Link>& link) override {
        if (links->FindIndex(link.get()) == 0) links->AddItem(link);
    }
    // Unregisters the link from its tables, as dropping it does.
    void DropLink(const smart_ptr<I_Link>& link) override {
        for (const ELinkSide side : {kLeftSide, kRightSide})
            if (const smart_ptr<I_TableEx> table = query_interface<I_TableEx>(link->get_Table(side)))
                table->RemoveLink(link);
    }

    smart_ptr<ArrayOfSmartPtrs<I_Link>> links = new ArrayOfSmartPtrs<I_Link>(1);
    i32 last = 100;
    i32 lastTemporary = 0;
};

class ConversionTest : public testing::Test {
protected:
    ~ConversionTest() override {
        // The tables hold their links, which borrow the tables and fields.
        db->links = nullptr;
        for (const smart_ptr<Table>& table : made) table->RemoveAllLinks();
        db->tables.clear();
    }

    smart_ptr<Table> MakeTable(const char* name, u32 records) {
        smart_ptr<Table> table = Table::Make(db.get(), String(name), i32(made.size()) + 1, kTablePersistent,
                                             kStorageDefault, kTableStorageSeparate);
        table->get_Storage()->Create();
        for (u32 i = 0; i < records; ++i) table->AddRecord();
        db->tables.push_back(table.get());
        made.push_back(table);
        return table;
    }

    smart_ptr<I_Link> Binary(const char* name, const smart_ptr<Table>& left, const smart_ptr<Table>& right,
                             ELinkCardinality leftType, ELinkCardinality rightType) {
        smart_ptr<I_Link> link = CreateBinaryLink(db, u32(++db->last), String(name), left, right, leftType, rightType,
                                                  kOnDeletionSetNull, kStorageDefault, false);
        link->Create();
        db->RegisterLink(link);
        return link;
    }

    static smart_ptr<I_FieldEx> LongField(const smart_ptr<Table>& table, const char* name, u16 flags) {
        return table->AddFieldEx(String(name), kTypeLong, flags, nullptr);
    }

    smart_ptr<I_Link> OnValues(const char* name, const smart_ptr<I_FieldEx>& key, const smart_ptr<I_FieldEx>& ptr) {
        smart_ptr<I_Link> link = CreateLinkOnValues(db, u32(++db->last), String(name), key, ptr, kOnDeletionSetNull,
                                                    kOnUpdateCascade, true, false);
        db->RegisterLink(link);
        return link;
    }

    // An ObjectPtr field of `owner` into `target`; the field is the link.
    static smart_ptr<I_FieldEx> Pointer(const smart_ptr<Table>& owner, const smart_ptr<Table>& target, const char* name,
                                        u16 flags = kFieldNullable) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(target.get()))));
        properties->Add(new Prop_OnDeletion(kOnDeletionSetNull));
        return owner->AddFieldEx(String(name), kTypeObjectPtr, flags, properties);
    }
    static smart_ptr<I_Link> AsLink(const smart_ptr<I_FieldEx>& field) { return query_interface<I_Link>(field); }

    // Writes the values of records 1, 2 ... straight into the field; a negative value is NULL.
    static void Store(const smart_ptr<I_FieldEx>& field, std::initializer_list<i64> values) {
        const smart_ptr<I_Table> table = field->get_Table();
        RecID rec = 0;
        for (const i64 value : values) {
            table->put_RecID(++rec);
            if (value < 0)
                field->put_IsNull(true, kKeepOldValue);
            else
                field->get_ValueForChange(kKeepOldValue)->put_LLong(value);
            table->UpdateRecord(rec);
        }
    }

    // The stored value of each record slot, -1 for NULL.
    static std::vector<i64> Stored(const smart_ptr<I_FieldEx>& field) {
        std::vector<i64> values;
        const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        for (RecID rec = 1; rec <= field->get_Table()->get_PhysicalRecordCount(); ++rec) {
            field->ReadRecValue(rec, value);
            values.push_back(value->get_IsNull() ? -1 : value->get_LLong());
        }
        return values;
    }

    // The records an index search and a scan find under `value`, which must agree.
    static std::vector<RecID> Found(const smart_ptr<I_FieldEx>& field, i64 value, bool noIndex) {
        const smart_ptr<I_Value> key = field->get_Value()->Clone(false);
        key->put_LLong(value);
        std::vector<RecID> found;
        if (const smart_ptr<BitSet> set = field->FindValue(key, nullptr, noIndex))
            set->ForEach_1_Bit([&](RecID rec) { found.push_back(rec); });
        return found;
    }

    // Every pair of the link, each left record asked for its right partners.
    static Pairs PairsOf(const smart_ptr<I_Link>& link) {
        const smart_ptr<I_Table> left = link->get_Table(kLeftSide);
        const smart_ptr<I_Table> right = link->get_Table(kRightSide);
        Pairs pairs;
        for (RecID rec = 1; rec <= left->get_PhysicalRecordCount(); ++rec) {
            if (!left->IsRecordExists(rec)) continue;
            if (const smart_ptr<ArraySet> partners = link->FindLinked(rec, left, right, false))
                for (const RecID partner : *partners) pairs.insert({rec, partner});
        }
        return pairs;
    }

    static void Link(const smart_ptr<I_Link>& link, const Pairs& pairs) {
        for (const auto& [left, right] : pairs) link->LinkRecords(RecIDPair{left, right});
    }

    smart_ptr<ConversionDatabase> db = new ConversionDatabase;
    std::vector<smart_ptr<Table>> made;
};

}  // namespace kor::test
