/*
 * Checks how a field name written in an expression becomes a node that can be read. Names are
 * looked up in the environment's table list, in the database when that list is empty, through a
 * link to another table, or in the row of a trigger. A typical test fills the list with From,
 * prepares a description, and then reads the resulting node at some records or inspects the
 * exception by its code and numbered texts. Tests that go on to other tables empty the list before
 * calling From again. The last tests resolve whole lists of names and refuse a field that comes
 * twice.
 */
#include <gtest/gtest.h>

#include "expressions/fields/field_lists.h"
#include "expressions/fields/pointed_field.h"
#include "expressions/fields/trigger_aliases.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/functions/links/link_functions.h"
#include "expressions/support/linked_tables.h"
#include "frame/error_codes.h"
#include "support/doubles/trigger_double.h"

namespace kor::test {
namespace {

class FieldReferences : public LinkedTablesTest {
protected:
    // Prepare hands back the node to use from then on, which need not be the description itself,
    // so callers go on with the result.
    smart_ptr<I_ENode> Resolve(const smart_ptr<I_ENode>& desc) { return desc->Prepare(environment.get()); }
    // Drops the resolved node, so it suits only descriptions that are expected to throw.
    xException Refusal(const smart_ptr<I_ENode>& desc) {
        return CaughtFrom([&] { Resolve(desc); });
    }
    // The first of a and b is the pointing field or link, the second the field wanted in the
    // target. An empty qualifier means that none was written.
    static smart_ptr<I_ENode> Pointed(const char* qualifier, const char* a, const char* b) {
        return make_counted<ENode_Field_Desc>(std::string(qualifier), std::string(a), std::string(b));
    }
    // A text the exception lacks is given as empty, because a string must not be built from a null
    // pointer. An expected u"" therefore matches both a missing and an empty text.
    static std::u16string TextAt(const xException& e, int index) {
        return e.get_Text(index) != nullptr ? std::u16string(e.get_Text(index)) : u"";
    }
};

TEST_F(FieldReferences, ResolveToTheLeafOfTheirFromEntry) {
    From({{node, "n"}, {child, "c"}, {parent, "p"}});
    const smart_ptr<ENode_Field> bare = ENode_Field::CastFrom(Resolve(Desc("v")));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->get_Field().get(), v.get());
    // The join index is the entry's place in the list, counted from 1: child stands second, so its
    // field v gets 2.
    EXPECT_EQ(bare->get_JoinIndex(), 2u);
    EXPECT_EQ(bare->get_Long(3), 20);

    // "P" finds the alias "p", so qualifiers match without regard to case, yet the leaf keeps the
    // spelling that was written.
    const smart_ptr<ENode_Field> qualified = ENode_Field::CastFrom(Resolve(Desc("P", "name")));
    ASSERT_TRUE(qualified);
    EXPECT_EQ(qualified->get_JoinIndex(), 3u);
    EXPECT_EQ(std::u16string(qualified->get_Qualifier().view()), u"P");
    EXPECT_EQ(Text(qualified->get_String(2, kNoLengthLimit)), u"second");

    // A table under an alias is not found by its own name.
    EXPECT_EQ(Refusal(Desc("parent", "name")).get_ErrorCode(), err::kUnknownQualifier);
    EXPECT_EQ(Refusal(Desc("nothing")).get_ErrorCode(), err::kNameNotFound);
    // A name of no field and no link is a variable's.
    const smart_ptr<I_ENode> variable = Resolve(Desc("@x"));
    // The name does resolve to a node, but to one that CastFrom does not take for a field leaf.
    ASSERT_TRUE(variable);
    EXPECT_FALSE(ENode_Field::CastFrom(variable));

    // A link's name becomes its link node.
    const smart_ptr<I_ENode> link = Resolve(Desc("bl"));
    const auto* linkNode = dynamic_cast<ENode_Link*>(link.get());
    ASSERT_NE(linkNode, nullptr);
    EXPECT_EQ(linkNode->get_Link(), bl.get());
}

TEST_F(FieldReferences, RefuseANameTwoTablesOrAFieldAndALinkShare) {
    From({{child, "a"}, {child, "b"}});
    // Both entries are the same table and so the same field object, but each stands for a row of
    // its own, so the bare name is still ambiguous. A qualifier settles it: b is the second entry,
    // hence index 2 below.
    const xException twice = Refusal(Desc("v"));
    EXPECT_EQ(twice.get_ErrorCode(), err::kFieldNameNotUnique);
    EXPECT_EQ(TextAt(twice, 1), u"v");
    EXPECT_EQ(ENode_Field::CastFrom(Resolve(Desc("b", "v")))->get_JoinIndex(), 2u);

    // A field of one table named as a link of another; an ObjectPtr field is its own link.
    environment->tables->MakeEmpty();
    node->AddFieldEx(String("bl"), kTypeLong, kFieldNullable, nullptr);
    // A null alias leaves an entry known by its table's own name.
    From({{node, nullptr}, {parent, nullptr}});
    const xException both = Refusal(Desc("bl"));
    EXPECT_EQ(both.get_ErrorCode(), err::kFieldOrLinkAmbiguous);
    EXPECT_EQ(TextAt(both, 1), u"bl");
    // The second text is the table that was given the field just above.
    EXPECT_EQ(TextAt(both, 2), u"node");
    EXPECT_EQ(TextAt(both, 3), u"bl");
    environment->tables->MakeEmpty();
    From({{child, nullptr}});
    // Here field and link are one and the same, so the name is not ambiguous and the field's leaf
    // is what comes back. Read as a number at child 3, it gives the parent's RecID, 2.
    const smart_ptr<ENode_Field> pointer = ENode_Field::CastFrom(Resolve(Desc("ptr")));
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->get_Long(3), 2);
}

TEST_F(FieldReferences, FindAQualifiedTableInTheDatabaseWithoutAFromList) {
    const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(Resolve(Desc("child", "v")));
    ASSERT_TRUE(leaf);
    // Entries count from 1, so 0 marks a leaf that belongs to no entry of the list.
    EXPECT_EQ(leaf->get_JoinIndex(), 0u);
    EXPECT_EQ(leaf->get_Long(5), 30);
    EXPECT_EQ(Refusal(Desc("nothing", "v")).get_ErrorCode(), err::kUnknownQualifier);
}

TEST_F(FieldReferences, DumpTheNamesAsWritten) {
    struct Case {
        smart_ptr<ENode_Field_Desc> desc;
        const char* line;
    };
    using D = ENode_Field_Desc;
    // Each line is searched for within the dump, so whatever the node prints around the names is
    // left open. An empty qualifier leaves out its dot, a trigger alias adds a line, and a
    // position prints as its number.
    const Case cases[] = {
        {make_counted<D>(std::string("v")), "v"},
        {make_counted<D>(std::string("c"), std::string("v")), "c.v"},
        {make_counted<D>(std::string(), std::string("ptr"), std::string("name")), "ptr->name"},
        {make_counted<D>(std::string("c"), std::string("ptr"), std::string("name")), "c.ptr->name"},
        {make_counted<ENode_Field_Desc>(std::string("a"), kAliasOld), "a\nTriggerReferencing - OLD"},
        {make_counted<ENode_Field_Desc>(ENode_Field_Desc::Position{3}), "3"},
    };
    for (const Case& c : cases) {
        MemoryStream stream;
        c.desc->Dump(stream);
        EXPECT_NE(stream.text.find(c.line), std::string::npos) << stream.text;
    }
}

TEST_F(FieldReferences, PointThroughAnObjectPtrOrAForeignKeyToTheParentsValue) {
    From({{child, nullptr}});
    // Both fields lead from child to parent, so the same expectations hold for each: child 1 has
    // parent 1, child 3 has parent 2, child 4 has none and child 5 has parent 1.
    for (const char* a : {"ptr", "pid"}) {
        SCOPED_TRACE(a);
        const smart_ptr<I_ENode> pointed = Resolve(Pointed("", a, "name"));
        ASSERT_TRUE(pointed);
        EXPECT_EQ(pointed->get_SpecialTag(), kTagPointedField);
        // The index is that of child's entry, since a row of the join supplies the child's record
        // and the parent is found from there.
        EXPECT_EQ(pointed->get_JoinIndex(), 1u);
        EXPECT_EQ(Text(pointed->get_String(1, kNoLengthLimit)), u"first");
        EXPECT_EQ(Text(pointed->get_String(3, kNoLengthLimit)), u"second");
        // No parent, and a parent whose value is NULL.
        EXPECT_EQ(pointed->get_Long(4), 0);
        // IsNull speaks of the read just before it, so a getter has to run first. The number alone
        // would not tell a missing parent from a stored 0.
        EXPECT_TRUE(pointed->IsNull());
        PutText(name, 2, nullptr);
        EXPECT_EQ(Text(pointed->get_String(3, kNoLengthLimit)), u"<null>");
        EXPECT_TRUE(pointed->IsNull());
        // Put back because the second turn of the loop expects "second" again.
        PutText(name, 2, "second");
        const smart_ptr<I_ENode> ids = Resolve(Pointed("", a, "id"));
        EXPECT_EQ(ids->get_Long(3), 2);
        // RecID 0: the child's current record, or its record in the row of a join.
        child->put_RecID(3);
        EXPECT_EQ(ids->get_Long(0), 2);
        // The row has one element because the list has one entry. Once positioned, the node
        // follows child 5 to parent 1 and no longer the current record 3, which gave 2.
        const RecID row[] = {5};
        ids->PositionOnRow(row);
        EXPECT_EQ(ids->get_Long(0), 1);
    }
    // Through the link's name.
    environment->tables->MakeEmpty();
    From({{parent, nullptr}});
    // Record 5 gives 1, as child 5 did in the loop, although only the parent is in the list now.
    EXPECT_EQ(Resolve(Pointed("", "fk", "id"))->get_Long(5), 1);
}

TEST_F(FieldReferences, RefuseAPointerThatIsNoLinkOrATargetWithoutTheField) {
    From({{child, nullptr}, {node, nullptr}});
    // A plain field cannot point anywhere, so the refusal is about the link, and its first text is
    // the arrow.
    const xException notLink = Refusal(Pointed("", "v", "name"));
    EXPECT_EQ(notLink.get_ErrorCode(), err::kLinkNotFound);
    EXPECT_EQ(TextAt(notLink, 1), u"->");
    // The pointer itself is good here, so the lookup gets as far as the target, and the error
    // names the field missing there.
    const xException noField = Refusal(Pointed("", "ptr", "nothing"));
    EXPECT_EQ(noField.get_ErrorCode(), err::kFieldNotFound);
    EXPECT_EQ(TextAt(noField, 1), u"nothing");
    // The key side of a foreign key points nowhere.
    environment->tables->MakeEmpty();
    From({{parent, nullptr}});
    EXPECT_EQ(Refusal(Pointed("", "id", "v")).get_ErrorCode(), err::kLinkNotFound);
}

TEST_F(FieldReferences, RefuseAPointedFieldThatFindsTwoTargetsWhenRead) {
    // Through the self-link from node 1, which is the parent of two nodes.
    From({{parent, nullptr}});
    // Made straight from the link, without looking up a name. The node reads towards the parent
    // side, so the two children of node 1 do no harm: node 1 has no parent itself and reads as 0
    // and NULL.
    const smart_ptr<I_ENode> twoWay = MakePointedNode(nb, "w", kAliasNone);
    // Node 4's one partner on the parent side is node 2.
    EXPECT_EQ(twoWay->get_Long(4), 200);
    EXPECT_EQ(twoWay->get_Long(1), 0);
    EXPECT_TRUE(twoWay->IsNull());
    const smart_ptr<I_Link> many = CreateBinaryLink(db, 200, String("mm"), parent, child, kManyRecords, kManyRecords,
                                                    kOnDeletionSetNull, kStorageDefault, false);
    many->Create();
    // Pairs are given as parent, then child. Child 2 thus gets the parents 1 and 2, and child 1
    // gets none, so reading record 1 gives 0 and only the read of record 2 throws.
    many->LinkRecords(RecIDPair{1, 2});
    many->LinkRecords(RecIDPair{2, 2});
    const smart_ptr<I_ENode> pointed = MakePointedNode(many, "id", kAliasNone);
    EXPECT_EQ(pointed->get_Long(1), 0);
    const xException e = CaughtFrom([&] { pointed->get_Long(2); });
    EXPECT_EQ(e.get_ErrorCode(), err::kSeveralLinkedRecords);
    // This link was made by the test and not by the fixture, so the test takes it off both tables
    // itself.
    parent->RemoveLink(many);
    child->RemoveLink(many);
}

// Puts a trigger on the child table into the environment. The environment gets a plain pointer, so
// the fixture has to keep the double alive. The member is declared last but is still initialized
// before the constructor's body uses it.
class TriggerAliases : public FieldReferences {
protected:
    TriggerAliases() {
        trigger->table = query_interface<I_TableEx>(child);
        environment->trigger = trigger.get();
    }
    static smart_ptr<I_ENode> Aliased(const char* field, ETriggerAlias alias) {
        return make_counted<ENode_Field_Desc>(std::string(field), alias);
    }
    smart_ptr<TriggerDouble> trigger = make_counted<TriggerDouble>();
};

TEST_F(TriggerAliases, ResolveNewAndOldOnlyWhereTheTriggerHasThem) {
    struct Case {
        u16 events;
        bool forEachRow;
        ETriggerAlias alias;
        const char16_t* refused;  // the second and third texts, or null when allowed
        const char16_t* why;
    };
    // One event without the wanted row is enough for a refusal: with insert and delete together,
    // OLD fails because of the insert and NEW because of the delete. A trigger for each statement
    // has no single row, so both aliases fail with one shared text.
    const Case cases[] = {
        {kTriggerOnUpdate, true, kAliasNew, nullptr, nullptr},
        {kTriggerOnUpdate, true, kAliasOld, nullptr, nullptr},
        {kTriggerOnUpdate, false, kAliasNew, u"NEW or OLD", u"for each statement"},
        {kTriggerOnInsert | kTriggerOnDelete, true, kAliasOld, u"OLD", u"on insert"},
        {kTriggerOnInsert | kTriggerOnDelete, true, kAliasNew, u"NEW", u"on delete"},
        {kTriggerOnDelete, true, kAliasOld, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.events << " " << c.forEachRow << " " << c.alias);
        trigger->events = c.events;
        trigger->forEachRow = c.forEachRow;
        if (c.refused == nullptr) {
            const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(Resolve(Aliased("v", c.alias)));
            ASSERT_TRUE(leaf);
            EXPECT_EQ(leaf->get_TriggerAlias(), c.alias);
            // The row comes from the trigger and not from the table list, so the index is 0.
            EXPECT_EQ(leaf->get_JoinIndex(), 0u);
            continue;
        }
        const xException e = Refusal(Aliased("v", c.alias));
        EXPECT_EQ(e.get_ErrorCode(), err::kTriggerReferenceRefused);
        EXPECT_EQ(TextAt(e, 1), u"trg");
        EXPECT_EQ(TextAt(e, 2), c.refused);
        EXPECT_EQ(TextAt(e, 3), c.why);
    }
    // Without a trigger the alias means nothing, and the error is a different one.
    environment->trigger = nullptr;
    EXPECT_EQ(Refusal(Aliased("v", kAliasNew)).get_ErrorCode(), err::kFeatureNotSupported);
}

TEST_F(TriggerAliases, OldReadsTheValueBeforeTheChangeEvenForRecIDZero) {
    const smart_ptr<ENode_Field> oldV = ENode_Field::CastFrom(Resolve(Aliased("v", kAliasOld)));
    const smart_ptr<ENode_Field> newV = ENode_Field::CastFrom(Resolve(Aliased("v", kAliasNew)));
    child->put_RecID(3);
    // Asking for the value with kKeepOldValue sets the stored 20 aside before 99 goes into the
    // buffer; nothing is written to the record. At RecID 0, OLD then gives 20 and NEW gives 99.
    v->get_ValueForChange(kKeepOldValue)->put_LLong(99);
    EXPECT_EQ(oldV->get_Long(0), 20);
    EXPECT_EQ(newV->get_Long(0), 99);
}

TEST_F(TriggerAliases, AllowAssignmentOnlyToNewInABeforeTrigger) {
    struct Case {
        ETriggerTime time;
        u16 events;
        ETriggerAlias alias;
        u32 code;  // 0: allowed
        const char16_t* text1;
        const char16_t* text2;
    };
    // The time is checked before the alias: the AFTER row uses OLD and is still refused for its
    // time. A field without an alias is refused with the same texts as OLD.
    const Case cases[] = {
        {kTriggerBefore, kTriggerOnUpdate, kAliasNew, 0, u"", u""},
        {kTriggerBefore, kTriggerOnInsert, kAliasNew, 0, u"", u""},
        {kTriggerBefore, kTriggerOnUpdate, kAliasOld, err::kTriggerReferenceRefused, u"OLD", u"assignment"},
        {kTriggerBefore, kTriggerOnUpdate, kAliasNone, err::kTriggerReferenceRefused, u"OLD", u"assignment"},
        {kTriggerBefore, kTriggerOnDelete, kAliasNew, err::kTriggerReferenceRefused, u"NEW", u"on delete"},
        {kTriggerAfter, kTriggerOnUpdate, kAliasOld, err::kTriggerTimeRefused, u"AFTER", u""},
        {kTriggerInsteadOf, kTriggerOnUpdate, kAliasNew, err::kTriggerTimeRefused, u"INSTEAD OF", u""},
        {kTriggerTimeUndefined, kTriggerOnUpdate, kAliasNew, err::kTriggerTimeRefused, u"NONE", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " " << c.events << " " << c.alias);
        trigger->time = c.time;
        trigger->events = c.events;
        // The leaf is made directly, because resolving a name would already refuse some of these
        // rows, such as NEW on delete, before CheckAssignment could run.
        const smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(v, c.alias);
        if (c.code == 0) {
            EXPECT_NO_THROW(leaf->CheckAssignment(*environment));
            continue;
        }
        const xException e = CaughtFrom([&] { leaf->CheckAssignment(*environment); });
        EXPECT_EQ(e.get_ErrorCode(), c.code);
        EXPECT_EQ(TextAt(e, 1), u"trg");
        EXPECT_EQ(TextAt(e, 2), c.text1);
        EXPECT_EQ(TextAt(e, 3), c.text2);
    }
    environment->trigger = nullptr;
    const xException outside = CaughtFrom([&] { MakeTypedFieldNode(v, kAliasNew)->CheckAssignment(*environment); });
    EXPECT_EQ(outside.get_ErrorCode(), err::kFeatureNotSupported);
    EXPECT_EQ(TextAt(outside, 1), u"Assign expression to field outside trigger body");
}

class FieldLists : public FieldReferences {
protected:
    // The list is typed for field leaves but filled with unresolved descriptions, which is what
    // lets FieldsOfNames resolve its items in place.
    static smart_ptr<ArrayOfSmartPtrs<ENode_Field>> Names(std::initializer_list<const char*> names) {
        smart_ptr<ArrayOfSmartPtrs<ENode_Field>> list(new ArrayOfSmartPtrs<ENode_Field>());
        for (const char* n : names) list->AddItem(make_counted<ENode_Field_Desc>(std::string(n)));
        return list;
    }
};

TEST_F(FieldLists, ResolveEachNameInPlaceAndRefuseAFieldNamedTwice) {
    const auto list = Names({"v", "s"});
    // The last argument chooses how a failure is told: true throws, false returns null.
    const auto fields = FieldsOfNames(list, child, true);
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->get_Count(), 2u);
    EXPECT_EQ(fields->get_Item(1).get(), v.get());
    EXPECT_EQ(fields->get_Item(2).get(), s.get());
    EXPECT_EQ(list->get_Item(2)->get_Field().get(), s.get());
    // Already resolved: left in place and not collected.
    EXPECT_EQ(FieldsOfNames(list, child, true)->get_Count(), 0u);

    const auto twice = Names({"v", "d", "v"});
    const xException e = CaughtFrom([&] { FieldsOfNames(twice, child, true); });
    EXPECT_EQ(e.get_ErrorCode(), err::kFieldNamedTwice);
    EXPECT_EQ(std::u16string(e.get_Text(1)), u"v");
    // A failed call does not undo its work. Of v, d, v the first two are resolved, the third is
    // found to repeat v, and it stays without a field.
    EXPECT_EQ(twice->get_Item(2)->get_Field().get(), d.get());
    EXPECT_FALSE(twice->get_Item(3)->get_Field());
    EXPECT_FALSE(FieldsOfNames(Names({"v", "v"}), child, false));
    EXPECT_EQ(CaughtFrom([&] { FieldsOfNames(Names({"w"}), child, true); }).get_ErrorCode(), err::kNameNotFound);
}

TEST_F(FieldLists, CompareTheFieldsNotTheirSpellings) {
    From({{child, "c"}});
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> list(new ArrayOfSmartPtrs<I_ENode>());
    // The two spellings differ, but both resolve to child's field v, so the second counts as a
    // repeat.
    list->AddItem(Desc("v"));
    list->AddItem(Desc("c", "v"));
    const xException e = CaughtFrom([&] { FieldsOfExpressions(list, environment.get(), true); });
    EXPECT_EQ(e.get_ErrorCode(), err::kFieldNamedTwice);

    smart_ptr<ArrayOfSmartPtrs<I_ENode>> pointed(new ArrayOfSmartPtrs<I_ENode>());
    // This expression resolves well by itself, but the result is a pointed field and not a field
    // of a listed table, so a list of fields refuses it.
    pointed->AddItem(Pointed("", "ptr", "name"));
    EXPECT_EQ(CaughtFrom([&] { FieldsOfExpressions(pointed, environment.get(), true); }).get_ErrorCode(),
              err::kFieldNotFound);
}

}  // namespace
}  // namespace kor::test
