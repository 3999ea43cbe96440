#pragma once

// A table of twelve records for the plan leaves, two of them deleted, with each value also
// kept in arrays, which the tests read as the model of what a condition selects:
//
//   t  n Long indexed, u Long (the same values), b Byte, dt Date, s String(10) indexed,
//      w String(10) (the same texts); records 4 and 9 are deleted
//
// and the tables of the linked-tables fixture, whose child.ptr points at parent records.

#include <functional>
#include <string>
#include <vector>

#include "expressions/date_constants.h"
#include "expressions/fields/pointed_field.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/linked_tables.h"
#include "kshared/values/value_factory.h"
#include "search/plan/planer.h"
#include "search/predicates/comparisons.h"
#include "search/support/null_constant.h"

namespace kor::test {

class LeafTest : public LinkedTablesTest {
public:
    static constexpr u32 kRecords = 12;
    static constexpr std::array<i64, kRecords> kN = {1, 5, kNull, 7, 10, 2, 5, kNull, 3, 250, -4, 12};
    static constexpr std::array<const char*, kRecords> kS = {"abc", "abcde", "ab",    nullptr, "xabc", "ABC",
                                                             "zz",  "abcx",  nullptr, "bab",   "cabc", "ab%c"};
    static constexpr std::array<RecID, 2> kDeleted = {4, 9};

    // What planning and running a condition gave.
    struct Outcome {
        std::string plan;  // the dump of the plan's root, one line per node
        std::vector<RecID> found;
        std::string action;     // the DO text of the root's explain line
        std::string explained;  // the whole explain tree as dumped
        bool indexed = false;   // the indexed flag of the root's explain line
    };

    static bool Deleted(RecID rec) { return rec == kDeleted[0] || rec == kDeleted[1]; }

    // The existing records of t for which `holds` is true, in RecID order.
    static std::vector<RecID> Where(const std::function<bool(RecID)>& holds) {
        std::vector<RecID> records;
        for (RecID rec = 1; rec <= kRecords; ++rec)
            if (!Deleted(rec) && holds(rec)) records.push_back(rec);
        return records;
    }
    static bool IsNullN(RecID rec) { return kN[rec - 1] == kNull; }
    static i64 N(RecID rec) { return kN[rec - 1]; }
    static std::string S(RecID rec) { return kS[rec - 1] ? kS[rec - 1] : ""; }
    static bool IsNullS(RecID rec) { return kS[rec - 1] == nullptr; }

protected:
    LeafTest() {
        t = MakeTable("t", kRecords);
        n = t->AddFieldEx(String("n"), kTypeLong, kFieldIndexed | kFieldNullable, nullptr);
        u = t->AddFieldEx(String("u"), kTypeLong, kFieldNullable, nullptr);
        b = t->AddFieldEx(String("b"), kTypeByte, kFieldNullable, nullptr);
        dt = t->AddFieldEx(String("dt"), kTypeDate, kFieldNullable, nullptr);
        s = TextColumn("s", kFieldIndexed | kFieldNullable);
        w = TextColumn("w", kFieldNullable);
        for (RecID rec = 1; rec <= kRecords; ++rec) {
            const i64 x = kN[rec - 1];
            Put(n, rec, x);
            Put(u, rec, x);
            Put(b, rec, x == kNull ? kNull : (x < 0 ? -x : x));
            PutText(s, rec, kS[rec - 1]);
            PutText(w, rec, kS[rec - 1]);
            if (x != kNull) {
                t->put_RecID(rec);
                query_interface<I_ValueDate>(dt->get_ValueForChange(kKeepOldValue))->put_Date(2020, 1, i32(rec));
                t->UpdateRecord(rec);
            }
        }
        for (RecID rec : kDeleted) t->DeleteRecord(rec);
    }

    smart_ptr<I_FieldEx> TextColumn(const char* name, u16 flags) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_MaxLen(10));
        return t->AddFieldEx(String(name), kTypeString, flags, properties);
    }

    static smart_ptr<I_ENode> F(const smart_ptr<I_FieldEx>& field) {
        return smart_ptr<I_ENode>(MakeTypedFieldNode(smart_ptr<I_Field>(field), kAliasNone));
    }
    static smart_ptr<I_ENode> Cmp(smart_ptr<I_ENode> left, EPredKind kind, smart_ptr<I_ENode> right) {
        return smart_ptr<I_ENode>(MakeComparison(std::move(left), std::move(right), kind));
    }
    // child.ptr->id and child.ptr->name: parent's fields seen from child.
    smart_ptr<I_ENode> Pointed(const smart_ptr<I_FieldEx>& target) {
        return make_counted<ENode_Pointed_Field>(MakeTypedFieldNode(smart_ptr<I_Field>(target), kAliasNone),
                                                 smart_ptr<I_Table>(parent), smart_ptr<I_Table>(child),
                                                 query_interface<I_Link>(ptr));
    }

    smart_ptr<I_DatabaseEx> Db() const { return smart_ptr<I_DatabaseEx>(db); }

    // Plans the condition over `table` as a search does and runs the plan with an explain node.
    Outcome Run(const smart_ptr<I_ENode>& condition, const smart_ptr<Table>& table = nullptr,
                const smart_ptr<BitSet>& selection = nullptr) {
        condition->FindField();
        Planer planer(smart_ptr<I_Table>(table ? table : t), condition);
        const smart_ptr<Plan> plan = planer.MakePlan();
        Outcome outcome;
        MemoryStream dump;
        plan->get_Root()->Dump(dump);
        outcome.plan = Squeezed(dump.text);
        const smart_ptr<Node_Explain> explain = new Node_Explain;
        outcome.found = Items(smart_ptr<Set>(plan->get_Root()->Execute(selection, explain)));
        if (const ArrayOfSmartPtrs<Node_Explain>* lines = explain->get_Children()) {
            outcome.action = lines->get_Item(1)->action.toUTF8();
            outcome.indexed = lines->get_Item(1)->indexed;
        }
        MemoryStream explained;
        explain->Dump(explained);
        outcome.explained = explained.text;
        // The same plan runs again, and without an explain node, to the same records.
        EXPECT_EQ(Items(smart_ptr<Set>(plan->get_Root()->Execute(selection, nullptr))), outcome.found);
        // Over all records, the answer as a set of either kind is the same, and so is the DO
        // text of its explain line.
        if (!selection) {
            const smart_ptr<Node_Explain> again = new Node_Explain;
            EXPECT_EQ(Items(plan->ExecuteAsSet(again)), outcome.found) << outcome.plan;
            if (const ArrayOfSmartPtrs<Node_Explain>* lines = again->get_Children()) {
                EXPECT_EQ(lines->get_Item(1)->action.toUTF8(), outcome.action) << outcome.plan;
            }
        }
        return outcome;
    }

    // The dump's lines joined by " / ", without their indentation.
    static std::string Squeezed(const std::string& text) {
        std::string out;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            line.erase(0, line.find_first_not_of(' '));
            if (!line.empty()) out += (out.empty() ? "" : " / ") + line;
            at = end + 1;
        }
        return out;
    }

    smart_ptr<Table> t;
    smart_ptr<I_FieldEx> n, u, b, dt, s, w;
};

}  // namespace kor::test
