/*
 * Builds the same index twice, in a plain and in a byte-swapped memory file, and compares first
 * the answers and then the raw bytes. Every insert and remove goes to both, so the two files may
 * differ in byte order alone. Both are reopened before the look-ups and flushed before their bytes
 * are read. The byte comparison goes from strict to loose: header and inventory word by word, data
 * pages as sorted bytes, since their numbers have different widths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "index/index_kinds.h"
#include "index/string/string_fixture.h"
#include "index/support/index_fixture.h"
#include "storage/support/mem_file.h"

namespace kor::test {
namespace {

constexpr u32 kPage = IndexPageStore::kPageSize;

// One index in a file that stands for an embedded file of a volume in either byte order,
// through a cache of a few pages, so that pages are written and read again all the time.
struct OrderedIndexFile {
    OrderedIndexFile(EIndexKind kind, bool swapped)
        : cache(5 * kPage, kPage, 1), file(new MemFile(swapped)), kind(kind) {
        // The pointer is not kept here; Reopen gets the aspect back from the file through
        // GetCachedAspect.
        new File_Aspect_Cached(file.get(), &cache);
        settings = make_counted<FieldSettings>("en_US");
        texts = make_counted<RecordTexts>();
        style = make_counted<IndexStyle>(nullptr, String("style"), true, 1);
        key = IsString() ? smart_ptr<I_Value>(CreateValue_String(kValueNullable, 40, settings.get()))
                         : internal::CreateValue(kind == EIndexKind::kByte ? kTypeByte : kTypeULong);
        Make();
        index->Create();
    }
    ~OrderedIndexFile() { index = nullptr; }

    bool IsString() const { return kind == EIndexKind::kString || kind == EIndexKind::kStringUnique; }
    // Makes only the index object; Create or Open has to follow. It reads key, style and texts, so
    // the constructor fills these first. A string index is a new object after each Reopen and
    // needs its text source set again.
    void Make() {
        if (IsString()) {
            index = CreateStringIndex(static_cast<u32>(kind), *key, file.get(), String("i"), style.get(), nullptr);
            static_cast<Index_String&>(*index).put_TextSource(texts.get());
        } else {
            index = CreateIndex(kind, *key, file.get(), String("i"));
        }
    }
    void Reopen() {
        index->Close();
        index = nullptr;
        // Released only after the index is closed and gone, so that Open does not start from pages
        // cached before.
        cache.ReleasePages(GetCachedAspect(file.get()), true);
        Make();
        index->Open();
    }
    // Fills and returns the one shared key, so the next call overwrites it. The last three
    // characters of a string alone determine v, and the run of x only varies the length: 599 gives
    // four x, then b, 3 and 2, so "kxxxxb32". Up to 2599 the last character stays a digit.
    I_Value& Value(u32 v) {
        if (IsString()) {
            const std::u16string text = u"k" + std::u16string(v % 7, u'x') + char16_t(u'a' + v % 26) +
                                        std::u16string(1, char16_t(u'0' + v / 26 % 10)) +
                                        std::u16string(1, char16_t(u'0' + v / 260));
            key->put_String(text.data(), text.data() + text.size());
        } else {
            key->put_ULong(v);
        }
        return *key;
    }
    void Insert(u32 v, RecID r) {
        if (IsString()) {
            const String text = Value(v).get_String();
            // The text is stored before the insert, so that the source already knows record r when
            // the index takes it.
            texts->texts[r] = std::u16string(text.begin(), text.end());
        }
        index->Insert(&Value(v), r);
    }
    const std::vector<u8>& Bytes() const { return static_cast<MemFile&>(*file).bytes; }

    // Members are destroyed in reverse order, so the cache, declared first, outlives the file
    // whose aspect was given its address.
    Cache cache;
    smart_ptr<I_File> file;
    EIndexKind kind;
    smart_ptr<FieldSettings> settings;
    smart_ptr<RecordTexts> texts;
    smart_ptr<IndexStyle> style;
    smart_ptr<I_Value> key;
    smart_ptr<I_Index> index;
};

u32 U32At(const std::vector<u8>& bytes, size_t at) {
    u32 v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}

// The same inserts and removes in a file of each byte order: both answer alike after
// reopening, and the second file holds the bytes of the first with its numbers reversed. The
// header and inventory are words alone; a data page keeps its bytes, in other places.
TEST(IndexFile, HoldsTheSameIndexWithItsNumbersInTheOtherByteOrder) {
    struct Case {
        EIndexKind kind;
        u32 values;  // keys are drawn from 0 .. values - 1
    };
    const Case cases[] = {{EIndexKind::kNotUnique, 40},    {EIndexKind::kNotUnique, 5000},
                          {EIndexKind::kUnique, 1u << 30}, {EIndexKind::kByte, 256},
                          {EIndexKind::kString, 600},      {EIndexKind::kStringUnique, 2600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<u32>(c.kind));
        SCOPED_TRACE(c.values);
        OrderedIndexFile plain(c.kind, false);
        OrderedIndexFile swapped(c.kind, true);
        std::mt19937 rng(5);
        std::map<u32, RecID> held;  // for the unique kinds: one RecID a value
        std::vector<std::pair<u32, RecID>> pairs;
        const bool unique = c.kind == EIndexKind::kUnique || c.kind == EIndexKind::kStringUnique;
        for (RecID r = 1; r <= 4000; ++r) {
            // The factor is odd, so modulo 1 << 30 all 4000 keys differ. Modulo 2600 they must
            // repeat, and held skips each record whose value is taken.
            const u32 v = unique ? u32(r * 2654435761u % c.values) : rng() % c.values;
            if (unique && !held.emplace(v, r).second) continue;
            plain.Insert(v, r);
            swapped.Insert(v, r);
            pairs.emplace_back(v, r);
        }
        for (size_t i = 0; i < pairs.size(); i += 3) {
            plain.index->Remove(&plain.Value(pairs[i].first), pairs[i].second);
            swapped.index->Remove(&swapped.Value(pairs[i].first), pairs[i].second);
            // RecIDs start at 1, so 0 can mark a removed pair, which the model below leaves out.
            pairs[i].second = 0;
        }
        plain.Reopen();
        swapped.Reopen();
        ASSERT_TRUE(swapped.index->Diagnose(nullptr, 0));
        EXPECT_EQ(swapped.index->get_RecordCount(), plain.index->get_RecordCount());
        EXPECT_EQ(swapped.index->get_KeyCount(), plain.index->get_KeyCount());
        std::map<u32, std::vector<RecID>> model;
        for (const auto& [v, r] : pairs)
            if (r != 0) model[v].push_back(r);
        for (const auto& [v, recIDs] : model) {
            std::vector<RecID> found = Items(swapped.index->FindEqualAsArraySet(swapped.Value(v)).get());
            // Only the found RecIDs need sorting: pairs were added by rising r, so the model's
            // lists already ascend.
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, recIDs) << "value " << v;
        }
        swapped.index->Flush();
        plain.index->Flush();

        const std::vector<u8>& p = plain.Bytes();
        const std::vector<u8>& s = swapped.Bytes();
        ASSERT_EQ(s.size(), p.size());
        ASSERT_GT(p.size(), 4 * kPage);
        // The word at 4 counts the inventory pages, which follow the header page. With one of
        // them, data pages start at 2 * kPage.
        const u32 inventoryPages = U32At(p, 4);
        ASSERT_GE(inventoryPages, 1u);
        for (size_t at : {0, 4, 8, 12, 16}) EXPECT_EQ(U32At(s, at), __builtin_bswap32(U32At(p, at))) << at;
        for (size_t at = kPage; at < (inventoryPages + 1) * kPage; at += 4)
            ASSERT_EQ(U32At(s, at), __builtin_bswap32(U32At(p, at))) << "inventory at " << at;
        u32 pagesThatDiffer = 0;
        for (size_t at = (inventoryPages + 1) * kPage; at < p.size(); at += kPage) {
            std::vector<u8> a(p.begin() + at, p.begin() + at + kPage);
            std::vector<u8> b(s.begin() + at, s.begin() + at + kPage);
            if (a != b) ++pagesThatDiffer;
            // Sorting drops the position of each byte: 01 00 00 00 and 00 00 00 01 become equal,
            // while a changed value still shows.
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a, b) << "page at " << at;
        }
        // Sorted pages would also match if nothing had been swapped, so at least as many pages as
        // there are leaves must differ unsorted.
        EXPECT_GE(pagesThatDiffer, swapped.index->get_LeafPageCount());
        if (c.kind == EIndexKind::kUnique) {
            // Every number of a unique page of 4-byte keys is 4 bytes wide.
            for (size_t at = (inventoryPages + 1) * kPage; at < p.size(); at += 4)
                ASSERT_EQ(U32At(s, at), __builtin_bswap32(U32At(p, at))) << at;
        }
    }
}

}  // namespace
}  // namespace kor::test
