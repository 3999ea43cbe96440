#pragma once

// Engine tables over RAM volumes, tied by real links of every kind, for the expression nodes
// that read across links:
//
//   parent (3 records)  id Long key (1, 2, 3), name String
//   child  (5 records)  v Long, d Double, s String, pid Long (foreign key "fk" onto id),
//                       ptr ObjectPtr onto parent (link "ptrlink"); binary link "bl"
//                       parent 1:n child
//   node   (4 records)  up ObjectPtr onto node (link "uplink"), w Long; binary self-link
//                       "nb" 1:n
//
// Every link of child holds the same pairs, so one model of each child's parent checks all.

#include <array>
#include <optional>
#include <string>

#include "expressions/environment/environment.h"
#include "expressions/fields/field_desc.h"
#include "expressions/support/expression_doubles.h"
#include "links/support/linked_tables_fixture.h"

namespace kor::test {

class LinkedTablesTest : public LinkedTablesBase {
public:
    static constexpr i64 kNull = -1;
    // The parent of each child (0 for none), and the values of child.v, .d and .s.
    static constexpr std::array<RecID, 5> kParentOf = {1, 1, 2, 0, 1};
    static constexpr std::array<i64, 5> kV = {10, kNull, 20, 7, 30};
    static constexpr std::array<double, 5> kD = {1.5, 2.0, -1, 4.0, 0.25};  // -1: NULL
    static constexpr std::array<const char*, 5> kS = {"b", "a", nullptr, "z", "c"};
    // The parent node of each node.
    static constexpr std::array<RecID, 4> kUp = {0, 1, 1, 2};

protected:
    LinkedTablesTest() {
        parent = MakeTable("parent", 3);
        child = MakeTable("child", 5);
        node = MakeTable("node", 4);
        id = parent->AddFieldEx(String("id"), kTypeLong, kFieldIndexed | kFieldUnique | kFieldNullable, nullptr);
        name = StringField(parent, "name");
        v = child->AddFieldEx(String("v"), kTypeLong, kFieldNullable, nullptr);
        d = child->AddFieldEx(String("d"), kTypeDouble, kFieldNullable, nullptr);
        s = StringField(child, "s");
        pid = child->AddFieldEx(String("pid"), kTypeLong, kFieldIndexed | kFieldNullable, nullptr);
        ptr = Pointer(child, parent, "ptr", kFieldNullable, "ptrlink");
        up = Pointer(node, node, "up", kFieldNullable, "uplink");
        w = node->AddFieldEx(String("w"), kTypeLong, kFieldNullable, nullptr);

        for (RecID rec = 1; rec <= 3; ++rec) {
            Put(id, rec, i64(rec));
            PutText(name, rec, rec == 3 ? nullptr : (rec == 1 ? "first" : "second"));
        }
        fk = OnValues("fk", id, pid);
        bl = Binary("bl", parent, child);
        nb = Binary("nb", node, node);
        for (RecID rec = 1; rec <= 5; ++rec) {
            const RecID p = kParentOf[rec - 1];
            Put(v, rec, kV[rec - 1]);
            if (kD[rec - 1] < 0)
                Put(d, rec, kNull);
            else
                PutDouble(d, rec, kD[rec - 1]);
            PutText(s, rec, kS[rec - 1]);
            Put(pid, rec, p == 0 ? kNull : i64(p));
            Put(ptr, rec, p == 0 ? kNull : i64(p));
            if (p != 0) bl->LinkRecords(RecIDPair{p, rec});
        }
        for (RecID rec = 1; rec <= 4; ++rec) {
            const RecID p = kUp[rec - 1];
            Put(up, rec, p == 0 ? kNull : i64(p));
            Put(w, rec, i64(rec) * 100);
            if (p != 0) nb->LinkRecords(RecIDPair{p, rec});
        }
        environment = std::make_unique<Environment>(smart_ptr<I_DatabaseEx>(db), nullptr);
    }

    ~LinkedTablesTest() override { environment.reset(); }

    static smart_ptr<I_FieldEx> StringField(const smart_ptr<Table>& table, const char* fieldName) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_MaxLen(10));
        return table->AddFieldEx(String(fieldName), kTypeString, kFieldNullable, properties);
    }

    // Stores one value of a record through its table, as an UPDATE does; kNull stores NULL.
    static void Put(const smart_ptr<I_FieldEx>& field, RecID rec, i64 value) {
        const smart_ptr<I_Table> table = field->get_Table();
        table->put_RecID(rec);
        if (value == kNull)
            field->put_IsNull(true, kKeepOldValue);
        else
            field->get_ValueForChange(kKeepOldValue)->put_LLong(value);
        table->UpdateRecord(rec);
    }
    static void PutDouble(const smart_ptr<I_FieldEx>& field, RecID rec, double value) {
        const smart_ptr<I_Table> table = field->get_Table();
        table->put_RecID(rec);
        field->get_ValueForChange(kKeepOldValue)->put_Double(value);
        table->UpdateRecord(rec);
    }
    static void PutText(const smart_ptr<I_FieldEx>& field, RecID rec, const char* text) {
        const smart_ptr<I_Table> table = field->get_Table();
        table->put_RecID(rec);
        if (text == nullptr)
            field->put_IsNull(true, kKeepOldValue);
        else
            field->get_ValueForChange(kKeepOldValue)->put_String(String(text));
        table->UpdateRecord(rec);
    }

    // Puts tables into the FROM list under their aliases (nullptr for none).
    void From(std::initializer_list<std::pair<smart_ptr<Table>, const char*>> entries) {
        for (const auto& [table, alias] : entries)
            environment->tables->AddItem(
                make_counted<TableOrAlias>(smart_ptr<I_Table>(table), alias == nullptr ? String() : String(alias)));
    }

    static smart_ptr<I_ENode> Desc(const char* text) { return make_counted<ENode_Field_Desc>(std::string(text)); }
    static smart_ptr<I_ENode> Desc(const char* qualifier, const char* text) {
        return make_counted<ENode_Field_Desc>(std::string(qualifier), std::string(text));
    }

    static std::u16string Text(const std::optional<String>& text) {
        return text ? std::u16string(text->view()) : u"<null>";
    }

    smart_ptr<Table> parent, child, node;
    smart_ptr<I_FieldEx> id, name, v, d, s, pid, ptr, up, w;
    smart_ptr<I_Link> fk, bl, nb;
    std::unique_ptr<Environment> environment;
};

}  // namespace kor::test
