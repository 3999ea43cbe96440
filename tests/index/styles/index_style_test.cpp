/*
 * Checks that an index style and its stored row stay in step. A change to a lasting style shows up
 * in the schema at once, a temporary style writes nothing, and loading rebuilds the options
 * without writing them back. Each test starts from a fresh StoredStyle and compares the style with
 * what the fake schema holds or with its write count.
 */
#include <gtest/gtest.h>

#include "index/styles/index_style.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

// The database's schema part, which the styles are stored under.
class Owner final : public Unknown_Over<I_SchemaStorable_Impl, I_SchemaStorable> {
public:
    explicit Owner(FakeSchema* schema) : Unknown_Over(nullptr, schema_kind::kDatabase) { put_Schema(schema); }
};

// The members are initialised in the order they are declared, and each takes a pointer to the one
// before, so schema, owner and style must stay in this order.
struct StoredStyle {
    smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
    smart_ptr<Owner> owner = make_counted<Owner>(schema.get());
    smart_ptr<IndexStyle> style = make_counted<IndexStyle>(owner.get(), String("words"), false, 3);
    String Stored(SchemaKind kind) { return schema->get_Property(style.get(), kind, nullptr); }
};

TEST(IndexStyle, AnswersItsFourInterfaces) {
    StoredStyle s;
    for (InterfaceID iid : {I_IndexStyle::kIID, I_SchemaStorable::kIID, I_PropertyContainer::kIID,
                            I_ForeignPlugin::kIID, I_Unknown::kIID})
        EXPECT_NE(s.style->QueryInterface(iid), nullptr) << iid;
    EXPECT_EQ(s.style->QueryInterface(952), nullptr);
}

TEST(IndexStyle, WritesItsStoredOptionsAfterEveryChange) {
    StoredStyle s;
    s.style->SaveToSchema();
    EXPECT_EQ(s.Stored(schema_kind::kIndexStyleID), String("3"));
    EXPECT_EQ(s.Stored(schema_kind::kIndexStyleName), String("words"));
    s.style->Add(make_counted<Prop_IgnoreLength>(3));
    EXPECT_EQ(s.Stored(schema_kind::kIndexStyleIgnoreLength), String("3"));
    EXPECT_EQ(s.Stored(schema_kind::kIndexStyleIgnoreWords), String(""));
    s.style->Add(make_counted<Prop_IgnoreWords>(String("a the")));
    EXPECT_EQ(s.Stored(schema_kind::kIndexStyleIgnoreWords), String("a the"));
    // The word list goes to the long-text column however short it is.
    bool inLongText = false;
    // The flag starts as false, so a true value below can only come from this call.
    EXPECT_EQ(s.schema->get_TextProperty(s.style.get(), schema_kind::kIndexStyleIgnoreWords, &inLongText),
              String("a the"));
    EXPECT_TRUE(inLongText);
    // The name is matched without regard to case. Removal overwrites the stored 3 with 0, so a
    // later load does not bring the option back.
    s.style->Remove(String("ignorelength"));
    EXPECT_EQ(s.Stored(schema_kind::kIndexStyleIgnoreLength), String("0"));
    s.style->Clear();
    EXPECT_EQ(s.Stored(schema_kind::kIndexStyleIgnoreWords), String(""));
    s.style->put_Name(String("other"));
    EXPECT_EQ(s.Stored(schema_kind::kIndexStyleName), String("other"));
}

TEST(IndexStyle, WritesNothingWhenTemporary) {
    StoredStyle s;
    smart_ptr<IndexStyle> temporary = make_counted<IndexStyle>(s.owner.get(), String("t"), true, 4);
    temporary->SaveToSchema();
    temporary->Add(make_counted<Prop_IgnoreLength>(3));
    temporary->put_Name(String("renamed"));
    EXPECT_EQ(temporary->get_Name(), String("renamed"));
    // The count covers the whole schema, so s.style is deliberately left unsaved here: a single
    // write from it would break the zero.
    EXPECT_EQ(s.schema->mWrites, 0);
}

TEST(IndexStyle, ReadsItsOptionsBackWithoutWritingThem) {
    StoredStyle s;
    s.style->SaveToSchema();
    s.style->Add(make_counted<Prop_IgnoreLength>(4));
    s.style->Add(make_counted<Prop_IgnoreWords>(String("of")));
    // This style starts with ID 0, so the 3 expected after loading must come from the row moved to
    // it.
    smart_ptr<IndexStyle> again = make_counted<IndexStyle>(s.owner.get(), String("words"), false, 0);
    s.schema->MoveRow(s.style.get(), again.get());
    // Taken after MoveRow, so that only writes made by the load itself could change the count.
    const int writes = s.schema->mWrites;
    again->LoadFromSchema();
    EXPECT_EQ(s.schema->mWrites, writes);
    EXPECT_EQ(again->get_ID(), 3u);
    ASSERT_EQ(again->get_Count(), 2u);
    EXPECT_EQ(again->get_Property(String("IgnoreLength"))->get_Long(), 4);
    EXPECT_EQ(again->get_Property(String("IgnoreWords"))->get_String(), String("of"));

    // A word list found in the short-text column only is read from there.
    smart_ptr<IndexStyle> shortList = make_counted<IndexStyle>(s.owner.get(), String("short"), false, 6);
    // The list is put into the schema directly, because Add would send it to the long-text column.
    s.schema->put_Property(shortList.get(), schema_kind::kIndexStyleIgnoreWords, String("an"));
    shortList->LoadFromSchema();
    ASSERT_TRUE(shortList->get_Property(String("IgnoreWords")));
    EXPECT_EQ(shortList->get_Property(String("IgnoreWords"))->get_String(), String("an"));

    // A style stored with no options reads back empty.
    smart_ptr<IndexStyle> plain = make_counted<IndexStyle>(s.owner.get(), String("plain"), false, 5);
    plain->SaveToSchema();
    plain->LoadFromSchema();
    // A length of 0 or an empty word list must not come back as an option.
    EXPECT_TRUE(plain->get_IsEmpty());
}

}  // namespace
}  // namespace kor::test
