/*
 * Exercises Localizable_Imp through Settings, a minimal stored object placed in a chain of
 * database, table and fields. A setting put on one object is written to its row in the FakeSchema
 * and reaches the objects below that have none of their own, which count the change through the
 * overridden notifications. Reopening is played by making a new object, moving the old row to it,
 * giving it a parent and calling Load. The remaining tests cover refused names, copying,
 * destroying a parent, and the default object of the process.
 */
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/text/conversion.h"
#include "support/code_of.h"
#include "support/doubles/fake_schema.h"
#include "text/like/like_match.h"
#include "text/locale/localizable_imp.h"

namespace kor {
namespace {

using test::CodeOf;
using test::FakeSchema;

// A stored object with locale settings that counts the changes it is told of.
class Settings final : public Unknown_Over<I_SchemaStorable_Impl, I_SchemaStorable>, public Localizable_Imp {
public:
    // Made without a default locale. A test calls put_Parent next, with null for the top of a
    // chain, before it asks for locale settings.
    explicit Settings(FakeSchema* schema, bool byteSwapped = false)
        : Unknown_Over(nullptr, schema_kind::kTable),
          Localizable_Imp(DefaultLocale::kNone),
          mSchema(schema),
          mByteSwapped(byteSwapped) {
        put_Schema(schema);
    }
    ~Settings() override = default;

    // Both interface bases are reachable through one lookup, so either can be asked for by its id.
    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<Settings, I_SchemaStorable, I_Localizable>(this, iid);
    }
    bool get_IsByteSwapped() const override { return mByteSwapped; }

    // Reads the settings back from the schema as a reopened object does.
    void Load() override {
        // The object is marked as loading just while its settings are read, and the mark is
        // cleared before a test changes anything.
        put_IsLoading(true);
        LoadSettings();
        put_IsLoading(false);
    }
    // Shows what was written to the row, not what is in force: an inherited setting is in force
    // without being stored. A property that is absent reads as an empty string.
    String Stored(SchemaKind kind) { return mSchema->get_Property(this, kind, nullptr); }

    // The counters rise only through the notifications below. Tests set them back to 0 to count
    // from a chosen point.
    int mLocaleChanges = 0;
    int mCollationChanges = 0;
    int mEncodingChanges = 0;

private:
    void LocaleChanged() override { ++mLocaleChanges; }
    void CollationChanged() override { ++mCollationChanges; }
    void StorageEncodingChanged() override { ++mEncodingChanges; }

    smart_ptr<FakeSchema> mSchema;
    bool mByteSwapped;
};

// Negative, zero or positive as a sorts before, equal to or after b under the collator in force
// for the object, be it inherited or its own.
i32 Order(const I_Localizable& settings, std::u16string_view a, std::u16string_view b) {
    TextStatus status = 0;
    return settings.get_Collator()->Compare(a.data(), static_cast<i32>(a.size()), b.data(), static_cast<i32>(b.size()),
                                            status);
}

// The length is passed on to the string, so a zero byte in the result is kept. The buffer takes 64
// bytes, which bounds the texts that can be used here.
std::string Encode(I_Converter* converter, std::u16string_view text) {
    char bytes[64];
    TextStatus status = 0;
    const i32 length = converter->FromUnicode(bytes, sizeof bytes, text.data(), static_cast<i32>(text.size()), status);
    return std::string(bytes, static_cast<size_t>(length));
}

// A database, one table and two fields, chained as the schema chains them.
class LocaleChain : public testing::Test {
protected:
    LocaleChain() {
        // A null parent makes the database the top of the chain. It gets its locale by name, so
        // the tests below start from "en_US" on any machine.
        database->put_Parent(nullptr, false);
        table->put_Parent(database.get(), false);
        name->put_Parent(table.get(), false);
        notes->put_Parent(table.get(), false);
        database->put_LocaleName("en_US");
        // Setting up the chain already raises the counters and writes a row, so both are cleared
        // and each test counts its own changes only.
        for (Settings* s : {database.get(), table.get(), name.get(), notes.get()})
            s->mLocaleChanges = s->mCollationChanges = s->mEncodingChanges = 0;
        schema->mWrites = 0;
    }

    // Members are initialised in the order declared, so the schema has to stand before the objects
    // that receive its pointer.
    smart_ptr<FakeSchema> schema{new FakeSchema};
    smart_ptr<Settings> database{new Settings(schema.get())};
    smart_ptr<Settings> table{new Settings(schema.get())};
    smart_ptr<Settings> name{new Settings(schema.get())};
    smart_ptr<Settings> notes{new Settings(schema.get())};
};

TEST_F(LocaleChain, SwitchingToSwedishSortsAUmlautAfterZForEveryInheritingField) {
    // English sorts "ä" with "a", before "z"; Swedish treats it as a letter of its own after "z".
    EXPECT_LT(Order(*name, u"ä", u"z"), 0);
    table->put_LocaleName("sv");

    for (Settings* field : {name.get(), notes.get()}) {
        EXPECT_STREQ(field->get_LocaleName(), "sv");
        EXPECT_GT(Order(*field, u"ä", u"z"), 0);
        EXPECT_EQ(field->mLocaleChanges, 1);
    }
    // A change travels downwards only, so the parent keeps its English order.
    EXPECT_LT(Order(*database, u"ä", u"z"), 0);
    EXPECT_EQ(table->Stored(schema_kind::kLocaleName), String("sv"));

    // Reopened: the table reads its own locale back, the field inherits it.
    smart_ptr<Settings> reopened(new Settings(schema.get()));
    smart_ptr<Settings> field(new Settings(schema.get()));
    // Rows are found by object address, so a new object has none until the old row is moved to it.
    // This must come before Load.
    schema->MoveRow(table.get(), reopened.get());
    reopened->put_Parent(database.get(), false);
    // No row is moved to the field, so its Load finds nothing and it goes on inheriting.
    field->put_Parent(reopened.get(), false);
    reopened->Load();
    field->Load();
    EXPECT_TRUE(reopened->get_HasOwnLocale());
    EXPECT_FALSE(field->get_HasOwnLocale());
    EXPECT_GT(Order(*field, u"ä", u"z"), 0);
}

TEST_F(LocaleChain, AnOwnLocaleBelowIsNotOverriddenFromAbove) {
    table->put_LocaleName("sv");
    // Joining the chain after the change gives the same locale as having been there when it was
    // made.
    smart_ptr<Settings> added(new Settings(schema.get()));
    added->put_Parent(table.get(), false);
    EXPECT_STREQ(added->get_LocaleName(), "sv");

    database->put_LocaleName("de");
    EXPECT_STREQ(table->get_LocaleName(), "sv");
    EXPECT_STREQ(added->get_LocaleName(), "sv");
    // The single change is the earlier "sv"; "de" stopped at the table, which has its own locale.
    EXPECT_EQ(name->mLocaleChanges, 1);
}

TEST_F(LocaleChain, PrimaryStrengthOnATableMakesEveryFieldIgnoreCaseAndAccents) {
    table->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);

    EXPECT_NE(Order(*database, u"Resume", u"résumé"), 0);
    EXPECT_EQ(database->get_CollationAttribute(UCOL_STRENGTH), UCOL_TERTIARY);
    EXPECT_TRUE(table->get_IsCollationAttributeOwn(UCOL_STRENGTH));
    // An own collation attribute does not make the locale an own one.
    EXPECT_FALSE(table->get_HasOwnLocale());
    for (Settings* field : {name.get(), notes.get()}) {
        EXPECT_EQ(Order(*field, u"Resume", u"résumé"), 0);
        EXPECT_EQ(field->mCollationChanges, 1);
        const std::u16string text = u"Résumé";
        // The "_" takes the "ú", and the other letters match with case and accents ignored.
        EXPECT_EQ(LikeMatchCollated(text.data(), -1, u"res_me", -1, u'\\', *field->get_Collator()), 1);
        // An escaped letter compares by the collation as the same letter unescaped: "é" is "e".
        EXPECT_EQ(LikeMatchCollated(text.data(), -1, u"r\\esume", -1, u'\\', *field->get_Collator()), 1);
        EXPECT_EQ(LikeMatchCollated(text.data(), -1, u"\\r\\ésumé", -1, u'\\', *field->get_Collator()), 1);
        // A character beyond the basic plane compares whole, never as two halves: Deseret's
        // capital and small long I are one letter at this strength, and two emoji stay two.
        const std::u16string deseret = u"a\U00010400";
        // Besides the plain pair, "%" has to leave the whole character for what follows, and the
        // escape has to cover both of its units.
        for (const char16_t* pattern : {u"A\U00010428", u"%\U00010428", u"a\\\U00010428"})
            EXPECT_EQ(LikeMatchCollated(deseret.data(), -1, pattern, -1, u'\\', *field->get_Collator()), 1);
        // The two emoji share their first unit, D83D, and differ in the second, DE00 against DE01.
        EXPECT_NE(LikeMatchCollated(u"\U0001F600", -1, u"\U0001F601", -1, u'\\', *field->get_Collator()), 1);
    }
    // Each attribute is a property of its own, numbered from the first one, with its value stored
    // as digits. UCOL_PRIMARY is 0.
    EXPECT_EQ(table->Stored(schema_kind::kFirstCollationAttribute + UCOL_STRENGTH), String("0"));

    // A later change in place on the same collator still reaches the fields.
    table->put_CollationAttribute(UCOL_STRENGTH, UCOL_TERTIARY);
    EXPECT_NE(Order(*name, u"Resume", u"résumé"), 0);
    EXPECT_EQ(name->mCollationChanges, 2);
}

TEST_F(LocaleChain, ResettingAnAttributeToTheParentsValueReachesTheFieldsToo) {
    database->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    // An own locale brings an own collator with default strength, which hides the primary strength
    // set on the database.
    table->put_LocaleName("sv");
    EXPECT_EQ(table->get_CollationAttribute(UCOL_STRENGTH), UCOL_TERTIARY);
    // The two changes above may already have been counted here.
    name->mCollationChanges = 0;

    // The value -1 is ICU's UCOL_DEFAULT. It drops the own value, so the strength falls back to
    // the parent's primary and not to the tertiary of the locale.
    table->put_CollationAttribute(UCOL_STRENGTH, -1);
    EXPECT_EQ(table->get_CollationAttribute(UCOL_STRENGTH), UCOL_PRIMARY);
    EXPECT_EQ(name->get_CollationAttribute(UCOL_STRENGTH), UCOL_PRIMARY);
    EXPECT_EQ(name->mCollationChanges, 1);
}

TEST_F(LocaleChain, StoredSettingsReadBackAsTheyWereInForce) {
    table->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    table->put_StorageEncoding("windows-1251");
    // A new locale brings a new collator with its own defaults: the stored strength goes too.
    table->put_LocaleName("de");
    // Set after the locale, since a change of locale would drop it as it dropped the strength.
    table->put_CollationAttribute(UCOL_CASE_FIRST, UCOL_UPPER_FIRST);

    smart_ptr<Settings> reopened(new Settings(schema.get()));
    schema->MoveRow(table.get(), reopened.get());
    reopened->put_Parent(database.get(), false);
    reopened->Load();
    EXPECT_STREQ(reopened->get_LocaleName(), "de");
    EXPECT_EQ(reopened->get_StorageEncoding(), String("windows-1251"));
    // The table has given its row away but keeps its settings in memory, so it serves as the
    // expected state.
    for (i32 a = 0; a < Localizable_Imp::kCollationAttributeCount; ++a)
        EXPECT_EQ(reopened->get_CollationAttribute(a), table->get_CollationAttribute(a)) << "attribute " << a;
    EXPECT_EQ(reopened->get_CollationAttribute(UCOL_STRENGTH), UCOL_TERTIARY);

    // Back to inheriting everything: nothing of its own is read back.
    table->put_LocaleName("");
    table->put_StorageEncoding("");
    smart_ptr<Settings> again(new Settings(schema.get()));
    schema->MoveRow(table.get(), again.get());
    again->put_Parent(database.get(), false);
    again->Load();
    EXPECT_FALSE(again->get_HasOwnSettings());
    EXPECT_STREQ(again->get_LocaleName(), "en_US");
}

TEST_F(LocaleChain, SavingAnObjectThatInheritsEverythingWritesNothing) {
    name->SaveSettings();
    EXPECT_EQ(schema->mWrites, 0);
    table->put_LocaleName("sv");
    // Putting the locale has already written to the row, so the count restarts to cover the save
    // alone.
    schema->mWrites = 0;
    table->SaveSettings();
    // One write for the locale name and one for each collation attribute. The encodings are
    // inherited and add none.
    EXPECT_EQ(schema->mWrites, 1 + Localizable_Imp::kCollationAttributeCount);
}

TEST_F(LocaleChain, Windows1251KeepsOneBytePerCyrillicLetter) {
    table->put_StorageEncoding("windows-1251");
    for (Settings* field : {name.get(), notes.get()}) {
        ASSERT_NE(field->get_StorageConverter(), nullptr);
        // Six letters become six bytes, the first being CF for "П".
        EXPECT_EQ(Encode(field->get_StorageConverter(), u"Привет"), "\xCF\xF0\xE8\xE2\xE5\xF2");
        EXPECT_EQ(field->mEncodingChanges, 1);
    }
    EXPECT_EQ(table->Stored(schema_kind::kStorageEncoding), String("windows-1251"));

    // Another single-byte encoding of the same kind is still another encoding.
    table->put_StorageEncoding("windows-1252");
    // Windows-1251 has no "é", so E9 shows that the field really converts by the new encoding.
    EXPECT_EQ(Encode(name->get_StorageConverter(), u"é"), "\xE9");
    EXPECT_EQ(name->mEncodingChanges, 2);

    // Another name of the same encoding changes nothing.
    I_Converter* const inForce = table->get_StorageConverter();
    table->put_StorageEncoding("cp1252");
    // The same pointer shows that the converter in force was kept, not replaced by an equal one.
    EXPECT_EQ(table->get_StorageConverter(), inForce);
    EXPECT_EQ(name->mEncodingChanges, 2);
}

TEST_F(LocaleChain, RefusesAnEncodingThatICUDoesNotKnow) {
    table->put_StorageEncoding("windows-1251");
    table->put_IOEncoding("ISO-8859-5");
    // CodeOf gives the code of the error thrown, or 0 if there is none. The refusal comes before
    // any change, so the earlier encodings stay in force below.
    EXPECT_EQ(CodeOf([&] { table->put_StorageEncoding("no-such-encoding"); }), err::kFeatureNotSupported);
    EXPECT_EQ(CodeOf([&] { table->put_IOEncoding(String(u"no-such-encoding")); }), err::kFeatureNotSupported);
    EXPECT_EQ(table->get_StorageEncoding(), String("windows-1251"));
    EXPECT_EQ(table->get_IOEncoding(), String("ISO-8859-5"));
    // A child that inherits uses the parent's converter object itself.
    EXPECT_EQ(name->get_IOConverter(), table->get_IOConverter());
}

// A name without a language that ICU knows, or with a country it does not, would sort as the
// root locale does under another name: it is refused and the locale in force stays. A name
// stored before is read back as it stands.
TEST_F(LocaleChain, RefusesALocaleNameThatICUDoesNotKnow) {
    table->put_LocaleName("sv");
    for (const char* unknown : {"xx_nowhere", "qq", "5", "de_QQ", "english"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(CodeOf([&] { table->put_LocaleName(unknown); }), ksql::err::kInvalidParameterValue);
        EXPECT_STREQ(table->get_LocaleName(), "sv");
        EXPECT_STREQ(name->get_LocaleName(), "sv");
    }
    // The empty name is accepted as well: it gives up the own locale and inherits again.
    for (const char* known : {"de", "de_DE", "en_US", "zh_Hant_TW", ""}) {
        SCOPED_TRACE(known);
        EXPECT_EQ(CodeOf([&] { table->put_LocaleName(known); }), 0u);
    }
    // Written straight into the row, because put_LocaleName would refuse this name. Load takes it
    // without that check.
    schema->put_Property(table.get(), schema_kind::kLocaleName, String("xx_old"));
    smart_ptr<Settings> reopened(new Settings(schema.get()));
    schema->MoveRow(table.get(), reopened.get());
    reopened->put_Parent(database.get(), false);
    reopened->Load();
    EXPECT_STREQ(reopened->get_LocaleName(), "xx_old");
}

TEST_F(LocaleChain, AnObjectMadeFromAnotherOutlivesIt) {
    smart_ptr<Settings> original(new Settings(schema.get()));
    original->put_Parent(table.get(), false);
    original->put_LocaleName("sv");
    original->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    original->put_StorageEncoding("windows-1251");

    smart_ptr<Settings> copy(new Settings(schema.get()));
    // The copy takes over the parent along with the own settings, though the parent was never put
    // on it.
    copy->CopyFrom(*original);
    // Dropping the original before the checks shows that the copy's collator and converter do not
    // depend on it.
    original = nullptr;

    EXPECT_EQ(copy->get_Parent().get(), static_cast<I_Localizable*>(table.get()));
    EXPECT_GT(Order(*copy, u"ä", u"z"), 0);
    // The letters differ only in case, so they are equal because the primary strength was copied
    // with the locale.
    EXPECT_EQ(Order(*copy, u"Å", u"å"), 0);
    EXPECT_EQ(Encode(copy->get_StorageConverter(), u"Я"), "\xDF");
    // Still a child: a change above reaches what it inherits.
    table->put_IOEncoding("ISO-8859-5");
    EXPECT_EQ(copy->get_IOConverter(), table->get_IOConverter());
}

TEST(Localizable, Utf16StorageIsBigEndianOnlyInAByteSwappedDatabase) {
    smart_ptr<FakeSchema> schema(new FakeSchema);
    smart_ptr<Settings> native(new Settings(schema.get()));
    smart_ptr<Settings> swapped(new Settings(schema.get(), true));
    native->put_Parent(nullptr, false);
    swapped->put_Parent(nullptr, false);
    native->put_StorageEncoding("windows-1251");
    native->put_StorageEncoding("utf16");
    swapped->put_StorageEncoding("UTF16");

    // UTF-16 in native byte order needs no conversion, so there is no converter although the
    // encoding is an own setting. A null converter therefore does not mean that nothing was set.
    EXPECT_EQ(native->get_StorageConverter(), nullptr);
    EXPECT_EQ(native->get_StorageEncoding(), String("UTF-16"));
    EXPECT_TRUE(native->get_HasOwnStorageEncoding());
    EXPECT_EQ(native->Stored(schema_kind::kStorageEncoding), String("UTF-16"));
    ASSERT_NE(swapped->get_StorageConverter(), nullptr);
    // "A" becomes the bytes 00 41. The length is given because the expected text starts with a
    // zero byte.
    EXPECT_EQ(Encode(swapped->get_StorageConverter(), u"A"), std::string("\0A", 2));
}

TEST(Localizable, DestroyingAParentDetachesEveryChild) {
    smart_ptr<FakeSchema> schema(new FakeSchema);
    smart_ptr<Settings> table(new Settings(schema.get()));
    table->put_Parent(nullptr, false);
    table->put_LocaleName("sv");
    std::vector<smart_ptr<Settings>> fields;
    for (int i = 0; i < 25; ++i) {
        fields.emplace_back(new Settings(schema.get()));
        fields.back()->put_Parent(table.get(), false);
    }
    // Releasing this pointer destroys the table, as its children do not keep it alive.
    table = nullptr;
    for (const auto& field : fields) {
        EXPECT_EQ(field->get_Parent(), nullptr);
        // A detached child has no one to inherit from and counts its locale as its own. It still
        // has a collator, but no longer the Swedish order.
        EXPECT_TRUE(field->get_HasOwnLocale());
        EXPECT_NE(field->get_Collator(), nullptr);
        EXPECT_LT(Order(*field, u"ä", u"z"), 0);
    }
}

TEST(Localizable, TheProcessDefaultStoresUtf16AndConvertsText) {
    smart_ptr<I_Localizable> system = GetLocalizableSys();
    ASSERT_TRUE(system);
    // Repeated calls hand out one shared object.
    EXPECT_EQ(system.get(), GetLocalizableSys().get());
    EXPECT_EQ(system->QueryInterface(I_Localizable::kIID), static_cast<void*>(system.get()));
    EXPECT_EQ(system->get_StorageEncoding(), String("UTF-16"));
    EXPECT_NE(system->get_Collator(), nullptr);
    ASSERT_NE(system->get_IOConverter(), nullptr);

    UChar wide[8];
    // The pointer returned is just past the last unit written. A zero follows it here, as there is
    // room for one.
    const UChar* end = system->ConvertToUnicode("abc", 3, wide, 8, nullptr);
    EXPECT_EQ(std::u16string_view(wide, end - wide), u"abc");
    EXPECT_EQ(wide[3], 0);
    char narrow[2];
    // With room for two bytes the text is cut, and the end returned stays within the buffer.
    EXPECT_EQ(system->ConvertFromUnicode(u"abc", 3, narrow, 2, nullptr), narrow + 2);
}

}  // namespace
}  // namespace kor
