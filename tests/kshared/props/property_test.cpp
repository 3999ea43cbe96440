/*
 * Checks properties, the containers that hold them, and the helpers that fill a container for a
 * link between tables. A property has a name and one value of a fixed kind, and is reached through
 * I_Property whatever that kind is. Containers look names up without regard to case, count
 * positions from 1 and share their properties by reference, so a change made through one container
 * shows in another. The link tests tie these together by reading back, name by name, what the
 * helpers stored.
 */
#include <gtest/gtest.h>

#include "kshared/base/arrays.h"
#include "kshared/base/exception.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"

namespace kor {
namespace {

// Stands for a table or a field, which the properties hold without knowing them.
class Thing final : public Unknown_Imp<I_Unknown> {};

// Gives "(none)" for a null property, so a failed lookup shows up as a wrong name instead of a
// crash.
std::string Name(const smart_ptr<I_Property>& p) { return p ? p->get_Name().toUTF8() : "(none)"; }

TEST(PropertyContainer, FindsPropertiesByNameInAnyCaseAndByPosition) {
    auto box = make_counted<PropertyContainer>();
    EXPECT_TRUE(box->get_IsEmpty());
    box->Add(make_counted<Prop_MaxLen>(40));
    box->Add(make_counted<Prop_ByWords>());
    box->Add(make_counted<PropertyString>("LocaleName", "de_DE"));

    EXPECT_EQ(box->get_Count(), 3u);
    EXPECT_EQ(Name(box->get_Property(String("MAXLEN"))), "maxLen");
    // The name comes back as the property spells it, not as the caller asked for it.
    EXPECT_EQ(Name(box->get_Property(String("byWords"))), "bywords");
    EXPECT_EQ(box->get_Property(String("maxLen"))->get_Long(), 40);
    EXPECT_EQ(box->get_Property(String("maxLen ")), nullptr) << "a trailing blank is part of a name";
    EXPECT_EQ(box->get_Property(String("Precision")), nullptr);
    EXPECT_EQ(Name(box->get_Property(1)), "maxLen");
    EXPECT_EQ(Name(box->get_Property(3)), "LocaleName");
    // Positions run from 1 to the count, so 0 and 4 both lie outside a container of three and give
    // null, not an exception.
    EXPECT_EQ(box->get_Property(0u), nullptr);
    EXPECT_EQ(box->get_Property(4), nullptr);

    box->Remove(String("LOCALENAME"));
    // Removing a name that is not there does nothing, so the count falls from 3 to 2 through the
    // first removal alone.
    box->Remove(String("absent"));
    EXPECT_EQ(box->get_Count(), 2u);
    box->Clear();
    EXPECT_TRUE(box->get_IsEmpty());
    EXPECT_THROW(box->Add(nullptr), xException);
}

TEST(PropertyContainer, OverwritesAPropertyInItsPlaceAndSharesPropertiesWithOthers) {
    auto first = make_counted<PropertyContainer>();
    auto second = make_counted<PropertyContainer>();
    smart_ptr<I_Property> storage = make_counted<PropertyLong>("StorageType", 0);
    first->Add(make_counted<Prop_OnDeletion>(kOnDeletionCascade));
    first->Add(storage);
    first->Add(make_counted<Prop_OnUpdate>(kOnUpdateRestrict));
    second->Add(storage);

    // Changes the shared object itself, which is why the second container sees the 2 without being
    // touched.
    first->get_Property(String("storagetype"))->put_Long(2);
    EXPECT_EQ(second->get_Property(1)->get_Long(), 2) << "both containers hold the same property";

    // The name matches "StorageType" apart from case, so the new property takes over position 2
    // and the count stays 3. The container now points to another object, with its own spelling and
    // value, while the second one keeps the old object and its 2.
    first->Add(make_counted<PropertyLong>("STORAGETYPE", 1));
    EXPECT_EQ(first->get_Count(), 3u);
    EXPECT_EQ(first->get_Property(2)->get_Long(), 1);
    EXPECT_EQ(Name(first->get_Property(2)), "STORAGETYPE");
    EXPECT_EQ(second->get_Property(1)->get_Long(), 2) << "replacing in one container leaves the other alone";
}

TEST(Property, AnswersEveryGetterAndRefusesSettersOfAnotherKind) {
    auto thing = make_counted<Thing>();
    smart_ptr<I_Property> yes = make_counted<PropertyBoolean>("b", true);
    smart_ptr<I_Property> number = make_counted<PropertyLong>("n", -7);
    smart_ptr<I_Property> text = make_counted<PropertyString>("s", "abc");
    smart_ptr<I_Property> object = make_counted<PropertyIUnknown>("o", thing);

    EXPECT_EQ(yes->get_Type(), kPropertyBoolean);
    EXPECT_EQ(number->get_Type(), kPropertyLong);
    EXPECT_EQ(text->get_Type(), kPropertyString);
    EXPECT_EQ(object->get_Type(), kPropertyIUnknown);

    // Getters never fail: true reads as 1 and a number other than 0 as true, while kinds that
    // cannot be converted give false, 0, an empty string or null.
    EXPECT_EQ(yes->get_Long(), 1);
    EXPECT_TRUE(number->get_Boolean());
    EXPECT_EQ(number->get_Long(), -7);
    EXPECT_EQ(text->get_String().toUTF8(), "abc");
    EXPECT_EQ(object->get_I_Unknown().get(), thing.get());
    EXPECT_FALSE(text->get_Boolean());
    EXPECT_EQ(text->get_Long(), 0);
    EXPECT_TRUE(number->get_String().isEmpty());
    EXPECT_EQ(number->get_I_Unknown(), nullptr);

    // Boolean and number accept each other's setter, so put_Long(0) stores false and
    // put_Boolean(true) stores 1. The other mismatched setters tried below throw.
    yes->put_Long(0);
    EXPECT_FALSE(yes->get_Boolean());
    number->put_Boolean(true);
    EXPECT_EQ(number->get_Long(), 1);
    EXPECT_THROW(number->put_String("x"), xException);
    EXPECT_THROW(text->put_Long(1), xException);
    EXPECT_THROW(object->put_Boolean(true), xException);
    object->put_I_Unknown(nullptr);
    // The one reference left is the test's own, so setting null released the reference that the
    // property had held.
    EXPECT_EQ(thing->get_RefCount(), 1u) << "the property let go of its object";
}

TEST(NamedProperties, CarryTheirFixedNamesAndValues) {
    auto thing = make_counted<Thing>();
    struct Case {
        smart_ptr<I_Property> property;
        const char* name;
        PROPERTY_TYPE type;
        // What get_Long must give; for the text and object rows this is the 0 of a kind that holds
        // no number.
        i32 number;
    };
    // Unsigned arguments end up in a signed 32-bit number: 0xFFFFFFFF keeps its bits and reads as
    // -1, while the largest u16, 65535, fits and stays positive.
    const Case cases[] = {
        {make_counted<Prop_MaxLen>(0u), "maxLen", kPropertyLong, 0},
        {make_counted<Prop_MaxLen>(0xFFFFFFFFu), "maxLen", kPropertyLong, -1},
        {make_counted<Prop_SegmentSize>(512u), "segmentSize", kPropertyLong, 512},
        {make_counted<Prop_Precision>(u16{65535}), "Precision", kPropertyLong, 65535},
        {make_counted<Prop_Scale>(u16{2}), "Scale", kPropertyLong, 2},
        {make_counted<Prop_ByWords>(), "bywords", kPropertyBoolean, 1},
        {make_counted<Prop_IgnoreLength>(3u), "IgnoreLength", kPropertyLong, 3},
        {make_counted<Prop_IgnoreWords>("a an the"), "IgnoreWords", kPropertyString, 0},
        {make_counted<Prop_LinkName>("owner"), "LINK_NAME", kPropertyString, 0},
        {make_counted<Prop_OnDeletion>(kOnDeletionSetDefault), "OnDeletion", kPropertyLong, 4},
        {make_counted<Prop_OnUpdate>(kOnUpdateSetNull), "OnUpdate", kPropertyLong, 1},
        {make_counted<Prop_Target>(thing), "Target", kPropertyIUnknown, 0},
        {make_counted<Prop_PrimaryKey>(thing), "PrimaryKey", kPropertyIUnknown, 0},
        {make_counted<Prop_Unique>(thing), "Unique", kPropertyIUnknown, 0},
        {make_counted<Prop_Indexed>(thing), "Index", kPropertyIUnknown, 0},
        {make_counted<Prop_MethodSql>("a + 1"), "METHOD_TEXT", kPropertyString, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Name(c.property), c.name);
        EXPECT_EQ(c.property->get_Type(), c.type);
        EXPECT_EQ(c.property->get_Long(), c.number);
        // Only the object rows hold the thing, and they must give back that very object, not a
        // copy.
        if (c.type == kPropertyIUnknown) {
            EXPECT_EQ(c.property->get_I_Unknown().get(), thing.get());
        }
    }

    smart_ptr<I_Property> method = make_counted<Prop_MethodSql>("a + 1");
    // A method property can be recognised from a plain I_Property by casting to Prop_Method, which
    // then tells the kind of method; its text is still read through get_String.
    auto asMethod = dynamic_pointer_cast<Prop_Method>(method);
    ASSERT_TRUE(asMethod);
    EXPECT_EQ(asMethod->get_MethodKind(), kMethodSql);
    EXPECT_EQ(asMethod->get_String().toUTF8(), "a + 1");
    // A link name is a string property too, but the cast must give null for it, so the class
    // decides here and not the value's type.
    EXPECT_FALSE(dynamic_pointer_cast<Prop_Method>(smart_ptr<I_Property>(make_counted<Prop_LinkName>("x"))));
}

TEST(NamedProperties, HoldAnArrayOfFieldsForAKeyOfSeveralFields) {
    // The array is itself a counted object, so it fits where a single field would go. A reader
    // tells the two cases apart with a cast, as done below.
    auto fields = make_counted<ArrayOfSmartPtrs<I_Unknown>>();
    fields->AddItem(make_counted<Thing>());
    fields->AddItem(make_counted<Thing>());
    smart_ptr<I_Property> unique = make_counted<Prop_Unique>(fields);
    auto back = dynamic_pointer_cast<ArrayOfSmartPtrs<I_Unknown>>(unique->get_I_Unknown());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_Count(), 2u);
}

TEST(LinkProperties, FillTheNamesTheLinkFactoryReads) {
    auto left = make_counted<Thing>(), right = make_counted<Thing>();
    // The two types differ, 1 for the left and 0 for the right, so swapped arguments would be
    // noticed.
    auto binary = Create_Binary_Link_Properties(left, right, 1, 0, kOnDeletionCascade, kStorageRAM);
    ASSERT_EQ(binary->get_Count(), 6u);
    EXPECT_EQ(binary->get_Property(String("LeftTable"))->get_I_Unknown().get(), left.get());
    EXPECT_EQ(binary->get_Property(String("RightTable"))->get_I_Unknown().get(), right.get());
    EXPECT_EQ(binary->get_Property(String("LeftType"))->get_Long(), 1);
    EXPECT_EQ(binary->get_Property(String("RightType"))->get_Long(), 0);
    EXPECT_EQ(binary->get_Property(String("OnDeletion"))->get_Long(), 2);
    // Cascade and RAM storage both have the number 2, so this line and the one before it could not
    // reveal the two values being swapped.
    EXPECT_EQ(binary->get_Property(String("StorageType"))->get_Long(), 2);

    auto key = make_counted<Thing>(), ptr = make_counted<Thing>();
    // Set-null on deletion is 1 and cascade on update is 2, so here a mix-up of the two rules
    // would show.
    auto single = Create_ForeignKey_Properties(key, ptr, kOnDeletionSetNull, kOnUpdateCascade);
    ASSERT_EQ(single->get_Count(), 4u);
    EXPECT_EQ(single->get_Property(String("Key"))->get_I_Unknown().get(), key.get());
    EXPECT_EQ(single->get_Property(String("Ptr"))->get_I_Unknown().get(), ptr.get());
    EXPECT_EQ(single->get_Property(String("OnDeletion"))->get_Long(), 1);
    EXPECT_EQ(single->get_Property(String("OnUpdate"))->get_Long(), 2);

    // Arrays choose the form for keys of several fields, which stores them under "Keys" and
    // "Ptrs". The single name "Key" must then be absent, since a reader can tell the two forms
    // apart by the names present.
    auto keys = make_counted<ArrayOfSmartPtrs<Thing>>(), ptrs = make_counted<ArrayOfSmartPtrs<Thing>>();
    auto several = Create_ForeignKey_Properties(keys, ptrs, kOnDeletionRestrict, kOnUpdateSetDefault);
    EXPECT_EQ(several->get_Property(String("Keys"))->get_I_Unknown().get(), static_cast<I_Unknown*>(keys.get()));
    EXPECT_EQ(several->get_Property(String("Ptrs"))->get_I_Unknown().get(), static_cast<I_Unknown*>(ptrs.get()));
    EXPECT_EQ(several->get_Property(String("Key")), nullptr);
}

}  // namespace
}  // namespace kor
