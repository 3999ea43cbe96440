#include <gtest/gtest.h>

#include "index/string/string_index.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_string.h"
#include "storage/volume/volume.h"
#include "support/doubles/test_table.h"

namespace kor::test {
namespace {

// An index over a file of a RAM volume, which has no page cache of its own, finds what it has
// just been given through every view of its pages.
TEST(StringIndexOnUncachedFile, FindsTheKeysJustInserted) {
    smart_ptr<I_Unknown> volume = MakeTestRamVolume(false);
    smart_ptr<I_File> file = MakeTestVolumeFile(volume.get(), EmbeddedFileKey(1, kFileIndex, 1));
    smart_ptr<I_Value> key = CreateValue_String(kValueNullable, 40, nullptr);
    smart_ptr<I_Index> index = CreateStringIndex(4, *key, file.get(), String("index_1"), nullptr, nullptr);
    index->Create();
    for (RecID rec = 1; rec <= 3; ++rec) {
        key->put_String(String(rec == 2 ? u"b" : u"abc"));
        index->Insert(key.get(), rec);
    }
    key->put_String(String(u"a"));
    smart_ptr<BitSet> found = index->FindStartsWith(*key, 3);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get_Count(), 2u);
    EXPECT_TRUE(found->Include(1) && found->Include(3));
    // An iterator is a second view of the same pages.
    smart_ptr<I_IndexIterator> keys = index->CreateIterator();
    EXPECT_TRUE(keys->First());
}

}  // namespace
}  // namespace kor::test
