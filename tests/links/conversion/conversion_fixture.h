#pragma once

// Tables tied by links of every kind, whose pairs are read through the links' searches and
// compared with a set of pairs worked out by hand.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "kor/exceptions.h"
#include "links/conversion/link_conversion.h"
#include "links/support/linked_tables_fixture.h"

namespace kor::test {

using Pairs = std::set<std::pair<RecID, RecID>>;

class ConversionTest : public LinkedTablesBase {
protected:
    static smart_ptr<I_FieldEx> LongField(const smart_ptr<Table>& table, const char* name, u16 flags) {
        return table->AddFieldEx(String(name), kTypeLong, flags, nullptr);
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
};

}  // namespace kor::test
