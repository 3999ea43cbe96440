/*
 * Checks how stored objects are encrypted, opened, given a new key and decrypted, and how this
 * spreads from a database to its tables and their fields. A small node class holds its data in
 * stored form and rewrites it when its ciphers change; a fake schema keeps the encrypted flag and
 * the key's check text. The tests compare three things after each step: the data, the ciphers in
 * force and the stored properties. A refused call must leave them as they were. Errors are caught
 * as codes by CodeOf, which gives 0 when nothing is thrown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "support/code_of.h"
#include "support/doubles/fake_schema.h"
#include "text/crypto/encryptable_imp.h"

namespace kor {
namespace {

using test::CodeOf;
using test::FakeSchema;

// A stored object with some data that it keeps in its pair's form, as a field keeps its pages.
class Node final : public Unknown_Over<I_SchemaStorable_Impl, I_SchemaStorable>, public Encryptable_Imp {
public:
    // The kind passed in is that of the encrypted flag. The other stored items are found by adding
    // their code to it.
    Node(FakeSchema* schema, SchemaKind isEncryptedKind, std::string data = {})
        : Unknown_Over(nullptr, schema_kind::kField), mSchema(schema), mKind(isEncryptedKind), mData(std::move(data)) {
        put_Schema(schema);
    }

    // Replaces the inherited answer so that the two encryption interfaces are found as well as the
    // schema one.
    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<Node, I_SchemaStorable, I_Encryptable, I_EncryptableEx>(this, iid);
    }
    SchemaKind ItemKindFromCode(EncryptionProperty code) const override { return mKind + code; }

    // Read under the old decryptor, written under the new encryptor.
    void RecodeData() override {
        // Either cipher may be null and its step is then skipped: a first encryption has nothing
        // to decrypt, and a full decryption has no new encryptor. Decrypting must come first, or
        // the data would end up under two keys. The inherited method runs after the node's own
        // data is done.
        if (auto decryptor = get_Decryptor()) decryptor->Apply(mData.data(), static_cast<u32>(mData.size()));
        if (auto encryptor = get_Encryptor()) encryptor->Apply(mData.data(), static_cast<u32>(mData.size()));
        Encryptable_Imp::RecodeData();
    }
    // Works on a copy, so the stored form stays untouched. Without a decryptor it returns the data
    // as stored.
    std::string ReadPlain() const {
        std::string plain = mData;
        if (auto decryptor = get_Decryptor()) decryptor->Apply(plain.data(), static_cast<u32>(plain.size()));
        return plain;
    }
    // The check text is stored one kind above the flag.
    String StoredExample() { return mSchema->get_Property(this, mKind + 1, nullptr); }
    i32 StoredIsEncrypted() { return mSchema->get_LongProperty(this, mKind, nullptr); }

    smart_ptr<FakeSchema> mSchema;
    SchemaKind mKind;
    std::string mData;
};

// The terminator is not counted, so an empty text gives a key object of length 0 and not a null
// key.
smart_ptr<EncryptionKey> Key(const char* text) {
    return smart_ptr<EncryptionKey>(new EncryptionKey(text, static_cast<u32>(std::char_traits<char>::length(text))));
}

// The text has 32 characters, four whole cipher blocks, so no part of it stays readable once
// encrypted.
constexpr const char* kSecret = "sixteen bytes of a secret record";

// A table of two fields under a database, all stored in one schema.
class EncryptableTree : public testing::Test {
protected:
    EncryptableTree() {
        database->AddChild(table.get());
        table->AddChild(name.get());
        table->AddChild(notes.get());
    }
    // Members are destroyed in reverse order, fields before their parents, so the links are undone
    // here while all the nodes still exist.
    ~EncryptableTree() override {
        table->RemoveChild(name.get());
        table->RemoveChild(notes.get());
        database->RemoveChild(table.get());
    }

    // Must stay the first member: the initializers of the nodes below use it, and members are
    // initialized in the order of declaration.
    smart_ptr<FakeSchema> schema{new FakeSchema};
    smart_ptr<Node> database{new Node(schema.get(), schema_kind::kDatabaseIsEncrypted)};
    smart_ptr<Node> table{new Node(schema.get(), schema_kind::kTableIsEncrypted)};
    smart_ptr<Node> name{new Node(schema.get(), schema_kind::kFieldIsEncrypted, kSecret)};
    smart_ptr<Node> notes{new Node(schema.get(), schema_kind::kFieldIsEncrypted, kSecret)};
};

TEST_F(EncryptableTree, EncryptingATableRewritesItsFieldsAndStoresTheKeyCheck) {
    table->Encrypt(Key("right").get());

    EXPECT_TRUE(table->get_IsEncrypted());
    EXPECT_EQ(table->StoredIsEncrypted(), 1);
    // The expected check text comes from an encryptor made here from an equal key, independent of
    // the one the table uses.
    const auto check = CreateEncryptor(kEncryptorBlowfish, Key("right").get(), I_Encryptor::kEncrypt);
    EXPECT_EQ(table->StoredExample(), String(check->get_CheckString(), 8));
    for (Node* field : {name.get(), notes.get()}) {
        // The fields share the table's cipher object itself and do not get one of their own.
        EXPECT_EQ(field->get_Encryptor(), table->get_Encryptor());
        EXPECT_EQ(field->mData.find("secret"), std::string::npos);
        EXPECT_EQ(field->ReadPlain(), kSecret);
    }
    // A tail under one block stays plain.
    EXPECT_EQ(name->mData.substr(32), std::string(kSecret).substr(32));
}

// A child added again stays one child, rewritten once; one removed can come back.
TEST_F(EncryptableTree, AChildAddedTwiceIsOneChild) {
    // Both calls return the number of children afterwards. Adding a known child keeps it at 2, and
    // removing an absent one keeps it at 1.
    EXPECT_EQ(table->AddChild(name.get()), 2u);
    EXPECT_EQ(table->RemoveChild(notes.get()), 1u);
    EXPECT_EQ(table->RemoveChild(notes.get()), 1u);
    EXPECT_EQ(table->AddChild(notes.get()), 2u);
    table->Encrypt(Key("right").get());
    // A child listed twice would be rewritten twice, and a single decryption would not bring the
    // text back.
    EXPECT_EQ(name->ReadPlain(), kSecret);
    EXPECT_EQ(notes->ReadPlain(), kSecret);
}

TEST_F(EncryptableTree, EncryptingADatabaseHandsItsCiphersToEveryTableAndField) {
    database->Encrypt(Key("db").get());
    for (Node* node : {table.get(), name.get(), notes.get()}) {
        EXPECT_EQ(node->get_Encryptor(), database->get_Encryptor());
        EXPECT_EQ(node->get_Decryptor(), database->get_Decryptor());
        // The tables and fields work with the database's ciphers but are not marked as encrypted
        // themselves; the mark stays with the object that was given the key.
        EXPECT_FALSE(node->get_IsEncrypted());
    }
    EXPECT_TRUE(database->get_IsEncryptionConsistent());
    // The table holds ciphers without being marked, which counts as inconsistent, unlike the
    // database, which has both.
    EXPECT_FALSE(table->get_IsEncryptionConsistent());
}

TEST_F(EncryptableTree, ChangingTheKeyRewritesTheDataUnderTheNewKey) {
    table->Encrypt(Key("old").get());
    // The old key is tested first. A refused change must not touch the data, or the change that
    // follows could not read it.
    EXPECT_EQ(CodeOf([&] { table->ChangeEncryptionKey(Key("wrong").get(), Key("new").get()); }), err::kWrongKey);
    table->ChangeEncryptionKey(Key("old").get(), Key("new").get());

    // This decryptor is made outside the tree, so the check shows that the bytes really are under
    // the new key, whatever ciphers the node holds.
    const auto fresh = CreateEncryptor(kEncryptorBlowfish, Key("new").get(), I_Encryptor::kDecrypt);
    std::string data = name->mData;
    fresh->Apply(data.data(), static_cast<u32>(data.size()));
    EXPECT_EQ(data, kSecret);
    // Returns normally when the key matches the ciphers in force and throws when it does not.
    table->UseEncryptionKey(Key("new").get());
}

TEST_F(EncryptableTree, DecryptingNeedsTheKeyInForce) {
    table->Encrypt(Key("right").get());
    EXPECT_EQ(CodeOf([&] { table->Decrypt(Key("wrong").get()); }), err::kWrongKey);
    EXPECT_TRUE(table->get_IsEncrypted());
    EXPECT_EQ(name->ReadPlain(), kSecret);

    table->Decrypt(Key("right").get());
    EXPECT_FALSE(table->get_IsEncrypted());
    // The stored form is the plain text again, the ciphers are dropped, and the flag and check
    // text are cleared.
    EXPECT_EQ(name->mData, kSecret);
    EXPECT_EQ(name->get_Encryptor(), nullptr);
    EXPECT_EQ(table->StoredIsEncrypted(), 0);
    EXPECT_TRUE(table->StoredExample().isEmpty());
    // Even the right key is refused now, and the code blames the state, not the key.
    EXPECT_EQ(CodeOf([&] { table->Decrypt(Key("right").get()); }), err::kEncryptionStateForbids);
}

TEST_F(EncryptableTree, RefusesToEncryptOverEncryptedDataItCannotRead) {
    name->Encrypt(Key("field").get());
    // The field is already under a key of its own, so the table refuses before it marks itself
    // encrypted.
    EXPECT_EQ(CodeOf([&] { table->Encrypt(Key("table").get()); }), err::kEncryptionStateForbids);
    EXPECT_FALSE(table->get_IsEncrypted());
    EXPECT_FALSE(table->get_IsEncryptionConsistent());

    // Restored as encrypted from the schema, but opened without its key.
    const String example = name->StoredExample();
    smart_ptr<Node> reopened(new Node(schema.get(), schema_kind::kFieldIsEncrypted, kSecret));
    schema->put_Property(reopened.get(), schema_kind::kFieldEncryptedExample, example);
    // Marks the node as encrypted without giving it ciphers, the condition of an object loaded
    // from the schema before its key is offered.
    reopened->put_EncryptionState(1);
    EXPECT_EQ(CodeOf([&] { reopened->Encrypt(Key("other").get()); }), err::kEncryptionStateForbids);
    EXPECT_EQ(reopened->StoredExample(), example);
    EXPECT_EQ(reopened->mData, kSecret);
    // The right key does not help either: Encrypt does not stand in for OpenEncrypted.
    EXPECT_EQ(CodeOf([&] { reopened->Encrypt(Key("field").get()); }), err::kEncryptionStateForbids);
}

// An empty key makes no ciphers, so taking it would mark the data encrypted and leave it plain.
TEST_F(EncryptableTree, RefusesAnEmptyKeyAndChangesNothing) {
    // The key object is there but has length 0; it is reported as a wrong key.
    EXPECT_EQ(CodeOf([&] { table->Encrypt(Key("").get()); }), err::kWrongKey);
    EXPECT_FALSE(table->get_IsEncrypted());
    EXPECT_EQ(table->StoredIsEncrypted(), 0);
    table->Encrypt(Key("right").get());
    const String example = table->StoredExample();

    // The old key is correct here, so the refusal is due to the empty new one. Flag, check text,
    // data and ciphers must all still belong to "right".
    EXPECT_EQ(CodeOf([&] { table->ChangeEncryptionKey(Key("right").get(), Key("").get()); }), err::kWrongKey);
    EXPECT_TRUE(table->get_IsEncrypted());
    EXPECT_EQ(table->StoredIsEncrypted(), 1);
    EXPECT_EQ(table->StoredExample(), example);
    EXPECT_EQ(name->mData.find("secret"), std::string::npos);
    EXPECT_EQ(name->ReadPlain(), kSecret);
    table->UseEncryptionKey(Key("right").get());
}

TEST(Encryptable, OpeningTestsTheOfferedKeyAndKeepsTheCiphersOnFailure) {
    smart_ptr<FakeSchema> schema(new FakeSchema);
    smart_ptr<Node> stored(new Node(schema.get(), schema_kind::kTableIsEncrypted));
    stored->Encrypt(Key("right").get());
    const String example = stored->StoredExample();

    smart_ptr<Node> opened(new Node(schema.get(), schema_kind::kTableIsEncrypted));
    // A plain object refuses an offered key with a code of its own, while a null key passes.
    EXPECT_EQ(CodeOf([&] { opened->OpenEncrypted(Key("right").get()); }), err::kObjectNotEncrypted);
    // Without a stored example any key, or none, opens a plain object.
    EXPECT_EQ(CodeOf([&] { opened->OpenEncrypted(nullptr); }), 0u);

    // Gives the second node the check text and the flag that the first one stored, as if the same
    // object were loaded again.
    schema->put_Property(opened.get(), schema_kind::kTableEncryptedExample, example);
    opened->put_EncryptionState(1);
    // Now that the object is encrypted, a null key counts as a wrong one.
    EXPECT_EQ(CodeOf([&] { opened->OpenEncrypted(nullptr); }), err::kWrongKey);
    opened->OpenEncrypted(Key("right").get());
    const auto inForce = opened->get_Encryptor();
    ASSERT_TRUE(opened->get_HasEncryptors());

    EXPECT_EQ(CodeOf([&] { opened->OpenEncrypted(Key("wrong").get()); }), err::kWrongKey);
    // The offered key is tested before anything is replaced, so the cipher object from the
    // successful opening stays in force.
    EXPECT_EQ(opened->get_Encryptor(), inForce);
    opened->UseEncryptionKey(Key("right").get());
}

TEST(Encryptable, TestingAKeyNeedsCiphersAndAKey) {
    smart_ptr<FakeSchema> schema(new FakeSchema);
    smart_ptr<Node> node(new Node(schema.get(), schema_kind::kFieldIsEncrypted));
    // Without ciphers a null key is accepted, while a real key is refused as not expected.
    node->UseEncryptionKey(nullptr);
    EXPECT_EQ(CodeOf([&] { node->UseEncryptionKey(Key("any").get()); }), err::kKeyNotExpected);

    node->Encrypt(Key("right").get());
    node->UseEncryptionKey(Key("right").get());
    EXPECT_EQ(CodeOf([&] { node->UseEncryptionKey(Key("wrong").get()); }), err::kWrongKey);
    // Answered only after a pause.
    EXPECT_EQ(CodeOf([&] { node->UseEncryptionKey(nullptr); }), err::kWrongKey);
}

TEST(Encryptable, CopiesCiphersAndStateFromAnotherObject) {
    smart_ptr<FakeSchema> schema(new FakeSchema);
    smart_ptr<Node> source(new Node(schema.get(), schema_kind::kFieldIsEncrypted));
    smart_ptr<Node> copy(new Node(schema.get(), schema_kind::kFieldIsEncrypted, kSecret));
    source->Encrypt(Key("key").get());

    copy->CopyEncryptionFrom(source.get());
    EXPECT_TRUE(copy->get_IsEncrypted());
    // Both objects now share one decryptor, and the check text has been copied to the schema under
    // the new object.
    EXPECT_EQ(copy->get_Decryptor(), source->get_Decryptor());
    EXPECT_EQ(copy->StoredExample(), source->StoredExample());
    // The data was plain before the call. That decrypting it now gives the text shows that copying
    // also rewrote it under the new ciphers.
    EXPECT_EQ(copy->ReadPlain(), kSecret);
}

}  // namespace
}  // namespace kor
