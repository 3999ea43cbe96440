/*
 * Checks the encode and decode functions against a model that runs the Blowfish encryptor
 * directly, and the version functions against a database created in RAM. Texts are compared as
 * UTF-16 units, since enciphered units need not form readable text. The cipher tests rest on one
 * rule: a length counted in 2-byte units is used as a count of bytes, so only half of the key and
 * at most half of the text take part.
 */
#include "expressions/functions/strings/cipher_version_functions.h"

#include <optional>

#include "database/object/database_imp.h"
#include "database/storage/storage_place.h"
#include "expressions/environment/environment.h"
#include "expressions/functions/function_calls.h"
#include "kshared/registry/start_up.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

smart_ptr<ENode_Func> Fn(std::string_view name, std::initializer_list<smart_ptr<I_ENode>> arguments) {
    return Call(CipherVersionFunctions(), name, arguments);
}

// Returns the leaf itself, not just its interface, so that a test can change the text or the null
// flag after the node over it was built.
smart_ptr<TestLeaf> TextLeaf(std::u16string text) {
    auto leaf = Leaf();
    leaf->put_DataType(kDataString);
    leaf->text = std::move(text);
    return leaf;
}

// Keeps NULL (no value) apart from an empty text, which the cases below need.
std::optional<std::u16string> TextOf16(I_ENode& node) {
    std::optional<String> text = node.get_String(0, kNoLengthLimit);
    if (!text) return std::nullopt;
    return std::u16string(text->view());
}

// The model of the stored cipher texts: the key is the first half of the key text's bytes, and
// the cipher sees the first half of the text's bytes.
std::u16string Model(std::u16string text, const std::u16string& key, I_Encryptor::EDirection direction) {
    // size() counts units but is passed as a length in bytes: "key1" has 4 units in 8 bytes, so
    // the key is the 4 bytes of "ke".
    const smart_ptr<EncryptionKey> material(new EncryptionKey(key.data(), static_cast<u32>(key.size())));
    // Works in place on the by-value copy, so the caller's text stays as it was. For "abcdefgh"
    // the length passed is 8 bytes, one Blowfish block, which covers "abcd".
    CreateEncryptor(kEncryptorBlowfish, material.get(), direction)->Apply(text.data(), static_cast<u32>(text.size()));
    return text;
}

TEST(Cipher, EncodesTheFirstHalfOfTheTextsBytesUnderTheFirstHalfOfTheKeys) {
    const std::u16string plain = u"abcdefgh";
    const std::optional<std::u16string> coded = TextOf16(*Fn("encode", {Str("abcdefgh"), Str("key1")}));
    ASSERT_TRUE(coded);
    EXPECT_EQ(*coded, Model(plain, u"key1", I_Encryptor::kEncrypt));
    EXPECT_NE(coded->substr(0, 4), u"abcd");
    // The second half lies beyond the length given to the cipher and stays readable.
    EXPECT_EQ(coded->substr(4), u"efgh");
    EXPECT_EQ(TextOf16(*Fn("decode", {TextLeaf(*coded), Str("key1")})), plain);

    // Sixteen units: the first eight are enciphered, as one block each of four units.
    const std::u16string longer = u"0123456789abcdef";
    const std::optional<std::u16string> both = TextOf16(*Fn("encode", {TextLeaf(longer), Str("key1")}));
    EXPECT_EQ(*both, Model(longer, u"key1", I_Encryptor::kEncrypt));
    EXPECT_EQ(both->substr(8), u"89abcdef");
    EXPECT_EQ(TextOf16(*Fn("decode", {TextLeaf(*both), Str("key1")})), longer);

    // A two-unit key uses the two bytes of its first unit only.
    EXPECT_EQ(TextOf16(*Fn("encode", {Str("abcdefgh"), Str("ab")})),
              TextOf16(*Fn("encode", {Str("abcdefgh"), Str("ax")})));
    // Here the first unit differs, which does lie within the bytes used, so the result changes.
    EXPECT_NE(TextOf16(*Fn("encode", {Str("abcdefgh"), Str("ab")})),
              TextOf16(*Fn("encode", {Str("abcdefgh"), Str("xb")})));
}

TEST(Cipher, KeepsShortTextsAndRefusesMissingParts) {
    // "short" has 5 units and so offers the cipher 5 bytes, less than a block of 8, and comes back
    // unchanged. An empty key gives NULL just as a NULL key does, while an empty text stays empty.
    struct Case {
        const char* call;
        smart_ptr<I_ENode> node;
        std::optional<std::u16string> text;
    } const cases[] = {
        {"encode('short', 'k')", Fn("encode", {Str("short"), Str("k")}), u"short"},
        {"encode('', 'k')", Fn("encode", {Str(""), Str("k")}), u""},
        {"encode(NULL, 'k')", Fn("encode", {Null(), Str("k")}), std::nullopt},
        {"encode('abcdefgh', NULL)", Fn("encode", {Str("abcdefgh"), Null()}), std::nullopt},
        {"encode('abcdefgh', '')", Fn("encode", {Str("abcdefgh"), Str("")}), std::nullopt},
        {"decode('abcdefgh', '')", Fn("decode", {Str("abcdefgh"), Str("")}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(TextOf16(*c.node), c.text);
        EXPECT_EQ(c.node->IsNull(), !c.text);
    }
}

TEST(Cipher, FollowsAKeyThatChangesFromRecordToRecord) {
    // The node and the test share this leaf. An encryptor kept from the first read must not
    // outlive a change of key, and a key that turns NULL must make the result NULL.
    auto key = TextLeaf(u"first key");
    const smart_ptr<ENode_Func> encode = Fn("encode", {Str("abcdefgh"), key});
    EXPECT_EQ(TextOf16(*encode), Model(u"abcdefgh", u"first key", I_Encryptor::kEncrypt));
    key->text = u"second key";
    EXPECT_EQ(TextOf16(*encode), Model(u"abcdefgh", u"second key", I_Encryptor::kEncrypt));
    key->null = true;
    EXPECT_EQ(TextOf16(*encode), std::nullopt);
}

TEST(VersionTexts, GiveTheEnginesAndTheDatabasesVersions) {
    EXPECT_EQ(TextOf(*Fn("version", {})), GetKernelVersionString());

    StoragePlace place;
    // The schema and the location are set before Create, and the database is closed only after the
    // last read through the environment.
    auto database = make_counted<Database>(kStorageRAM);
    database->put_Schema(smart_ptr<I_Schema>(make_counted<FakeSchema>().get()));
    database->put_Location(place.Location("mem"));
    database->Create();
    Environment environment(smart_ptr<I_DatabaseEx>(database.get()), nullptr);
    const smart_ptr<ENode_Func> format = Fn("databaseversion", {});
    const smart_ptr<ENode_Func> schema = Fn("schemaversion", {});
    // Prepared without a database, they have no version to tell.
    EXPECT_EQ(TextOf(*format), "<none>");
    EXPECT_TRUE(format->IsNull());
    // Preparing the same node again, now with an environment, replaces the earlier state without a
    // database.
    format->Prepare(&environment);
    schema->Prepare(&environment);
    EXPECT_EQ(TextOf(*format), "608");
    EXPECT_EQ(TextOf(*schema), "1");
    EXPECT_FALSE(schema->IsNull());
    EXPECT_EQ(schema->get_LLong(0), 1);
    EXPECT_EQ(format->get_MaxLength(0), 10u);
    database->Close();
}

TEST(VersionTexts, HaveTheirNamesAndCounts) { ExpectTableMatchesNodes(CipherVersionFunctions()); }

}  // namespace
}  // namespace kor::test
