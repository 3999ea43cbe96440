#include <gtest/gtest.h>

#include <vector>

#include "database/schema/schema_storable.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "support/code_of.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

// A stored object that records its hooks and makes children of kind 3 for the rows it is given.
class Item final : public Unknown_Over<I_SchemaStorable_Impl, I_SchemaStorable> {
public:
    Item(I_SchemaStorable* owner, SchemaKind kind, std::vector<int>* journal = nullptr)
        : Unknown_Over(owner, kind), mJournal(journal) {}

    void StoreProperties() override { Note(1); }
    void StoreChildren() override { Note(2); }
    void LoadProperties() override {
        Note(3);
        seenLoading = get_IsLoading();
        if (failLoad) throw xInternalError(0x99000, String("broken row"));
    }
    void LoadChildren() override { Note(4); }
    void FinishLoad() override { Note(5); }
    smart_ptr<I_SchemaStorable> CreateChild(SchemaKind kind, u32 rec) override {
        smart_ptr<Item> child = make_counted<Item>(nullptr, kind, mJournal);
        child->failLoad = rec == failingRow;
        children.push_back(child);
        return child;
    }

    void DropUnloadedChild(SchemaKind, u32 rec, const smart_ptr<I_SchemaStorable>& child) override {
        dropped.push_back(rec);
        std::erase_if(children, [&](const smart_ptr<Item>& c) { return c.get() == child.get(); });
    }

    bool failLoad = false;
    bool seenLoading = false;
    u32 failingRow = 0;
    std::vector<smart_ptr<Item>> children;
    std::vector<u32> dropped;  // the rows handed to DropUnloadedChild

private:
    void Note(int hook) {
        if (mJournal) mJournal->push_back(hook);
    }
    std::vector<int>* mJournal;
};

struct StoredTree {
    smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
    std::vector<int> journal;
    smart_ptr<Item> root = make_counted<Item>(nullptr, schema_kind::kDatabase, &journal);
    StoredTree() { root->put_Schema(schema); }
};

TEST(SchemaStorable, TakesSchemaAndStaticMarkFromItsOwner) {
    StoredTree t;
    t.root->put_IsStatic(false);
    Item child(t.root.get(), schema_kind::kTable);
    EXPECT_EQ(child.get_Schema(), t.schema);
    EXPECT_FALSE(child.get_IsStatic());
    EXPECT_TRUE(Item(nullptr, schema_kind::kTable).get_IsStatic());
}

TEST(SchemaStorable, SaveMakesOneRowAndRunsTheStoreHooks) {
    StoredTree t;
    t.root->Save(true);
    const u32 row = t.root->get_ItemRecID();
    EXPECT_NE(row, 0u);
    t.root->Save(false);
    EXPECT_EQ(t.root->get_ItemRecID(), row);
    EXPECT_EQ(t.schema->mRows.size(), 1u);
    EXPECT_EQ(t.schema->mFlushes, 1);
    EXPECT_EQ(t.journal, (std::vector<int>{1, 2, 1, 2}));
}

// A read-only schema refuses the save (0x51503): the object could live only until the close.
TEST(SchemaStorable, SavesNothingWhenUnstoredReadOnlyOrWithoutSchema) {
    for (int variant = 0; variant < 3; ++variant) {
        StoredTree t;
        if (variant == 0) t.root->put_IsUnstored(true);
        if (variant == 1) t.schema->mReadOnly = true;
        if (variant == 2) t.root->put_Schema(nullptr);
        EXPECT_EQ(test::CodeOf([&] { t.root->Save(true); }), variant == 1 ? err::kStorageIsReadOnly : 0u) << variant;
        EXPECT_EQ(t.root->get_ItemRecID(), 0u) << variant;
        EXPECT_TRUE(t.journal.empty()) << variant;
    }
}

TEST(SchemaStorable, LoadRaisesTheFlagOfTheTopOwnerAndPutsItBackAfterAFailure) {
    StoredTree t;
    Item child(t.root.get(), schema_kind::kTable, &t.journal);
    child.put_IsLoading(true);  // goes to the owner
    EXPECT_TRUE(t.root->get_IsLoading());
    child.put_IsLoading(false);

    t.root->failLoad = true;
    EXPECT_THROW(t.root->Load(), xInternalError);
    EXPECT_TRUE(t.root->seenLoading);
    EXPECT_FALSE(t.root->get_IsLoading());

    t.root->failLoad = false;
    t.journal.clear();
    t.root->Load();
    EXPECT_EQ(t.journal, (std::vector<int>{3, 4, 5}));
}

TEST(SchemaStorable, LoadingChildrenSkipsOneThatFailsAndCountsEveryRow) {
    StoredTree t;
    t.root->Save(false);
    std::vector<smart_ptr<Item>> stored;
    for (int i = 0; i < 3; ++i) {
        stored.push_back(make_counted<Item>(t.root.get(), schema_kind::kField));
        stored.back()->Save(false);
    }
    t.root->failingRow = stored[1]->get_ItemRecID();
    t.journal.clear();
    EXPECT_EQ(t.root->LoadChildrenOfKind(schema_kind::kField), 3u);
    // The owner was told of the one that failed and no longer keeps it.
    EXPECT_EQ(t.root->dropped, std::vector<u32>{stored[1]->get_ItemRecID()});
    ASSERT_EQ(t.root->children.size(), 2u);
    for (int i : {0, 1}) {
        EXPECT_EQ(t.root->children[i]->get_ItemRecID(), stored[i * 2]->get_ItemRecID());
        EXPECT_EQ(t.root->children[i]->get_Owner(), t.root.get());
    }
    // Each child ran properties; only the first and third went on to their children.
    EXPECT_EQ(t.journal, (std::vector<int>{3, 4, 5, 3, 3, 4, 5}));
    EXPECT_EQ(t.root->LoadChildrenOfKind(schema_kind::kLink), 0u);
}

}  // namespace
}  // namespace kor::test
