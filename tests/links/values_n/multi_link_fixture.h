#pragma once

// Engine tables over RAM volumes with a link on two value pairs between them: "Persons" holds
// the key fields "a" and "b", "Orders" the pointer fields "pa" and "pb"; for a recursive link
// "Staff" holds all four. Values are Longs; `std::nullopt` stands for NULL.
//
//   MakeTables(false);
//   MakeLink(kOnDeletionCascade, kOnUpdateCascade);
//   const RecID ada = Add(*keys, {{a, 1}, {b, 2}});
//   Add(*ptrs, {{pa, 1}, {pb, 2}});

#include <optional>
#include <utility>
#include <vector>

#include "links/values/link_on_values_n.h"
#include "links/values/value_link_fixture.h"

namespace kor::test {

class MultiLinkTest : public ValueLinkTest {
protected:
    ~MultiLinkTest() override {
        link = nullptr;
        ptrs = nullptr;
        keys = nullptr;
    }

    void MakeTables(bool recursive, u16 ptrFlags = kPtrFlags) {
        keys = MakeTable(recursive ? "Staff" : "Persons", 1);
        a = keys->AddFieldEx(String("a"), kTypeLong, kKeyFlags, nullptr);
        b = keys->AddFieldEx(String("b"), kTypeLong, kKeyFlags, nullptr);
        ptrs = recursive ? keys : MakeTable("Orders", 2);
        pa = ptrs->AddFieldEx(String("pa"), kTypeLong, ptrFlags, nullptr);
        pb = ptrs->AddFieldEx(String("pb"), kTypeLong, ptrFlags, nullptr);
    }

    static FieldList List(std::initializer_list<smart_ptr<I_FieldEx>> fields) {
        FieldList list;
        for (const auto& field : fields) list.AddItem(smart_ptr<I_Field>(field));
        return list;
    }

    void MakeLink(EOnDeletion onDelete, EOnUpdate onUpdate) {
        link = CreateLinkOnValuesN(smart_ptr<I_DatabaseEx>(database), 7, String("Link2"), List({a, b}), List({pa, pb}),
                                   onDelete, onUpdate, true, false);
    }

    // The pointer tuple of a record.
    std::pair<Value, Value> Pointer(RecID rec) const { return {Stored(*pa, rec), Stored(*pb, rec)}; }

    smart_ptr<I_FieldEx> a, b, pa, pb;
};

}  // namespace kor::test
