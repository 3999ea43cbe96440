#include <gtest/gtest.h>

#include <cstring>

#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

TEST(IndexDiagnosis, EndsASoundIndexWithOK) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    for (RecID r = 1; r <= 3000; ++r) ix.index->Insert(&ix.Value(r % 3), r);
    smart_ptr<TextSink> sink = new TextSink;
    EXPECT_TRUE(ix.index->Diagnose(sink.get(), 3));
    EXPECT_NE(sink->text.find("Index Inventory pages OK."), std::string::npos) << sink->text;
    EXPECT_NE(sink->text.rfind("OK."), std::string::npos);
}

// A damaged page is reported, not trusted: each fault is named by the page kind's check.
TEST(IndexDiagnosis, NamesTheFaultOfADamagedPage) {
    struct Case {
        EIndexKind kind;
        VALUE_TYPE type;
        u32 offset;  // where on the first leaf page a number is overwritten
        u32 value;
        const char* text;
    };
    const Case cases[] = {
        {EIndexKind::kNotUnique, kTypeLong, 4, 99, "Values have wrong order. "},
        {EIndexKind::kNotUnique, kTypeLong, 8, 5, "At least one value counter is wrong. "},
        {EIndexKind::kUnique, kTypeLong, 4, 99, "Values have wrong order! "},
        {EIndexKind::kUnique, kTypeLong, 0, 600, "Corrupted Header. "},
        {EIndexKind::kByte, kTypeByte, 4, 50, "Corrupted Record List. "},
    };
    for (const Case& c : cases) {
        IndexPlace ix(c.kind, c.type, false, Place::kRam);
        for (RecID r = 1; r <= 6; ++r) ix.index->Insert(&ix.Value(c.kind == EIndexKind::kByte ? 1 : r), r);
        Index_Imp& index = ix.Imp();
        std::unique_ptr<Index_Page_imp> page = index.CreatePageObject();
        ASSERT_TRUE(page->LoadByLogicalIndex(index.get_FirstLeafPage()));
        StoreU32(page->get_Data() + c.offset, c.value);
        smart_ptr<TextSink> sink = new TextSink;
        EXPECT_FALSE(ix.index->Diagnose(sink.get(), 3)) << c.text;
        EXPECT_NE(sink->text.find(c.text), std::string::npos) << sink->text;
    }
}

TEST(IndexDiagnosis, FindsAChainFirstPageWithoutAFollower) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    for (RecID r = 1; r <= 20; ++r) ix.index->Insert(&ix.Value(r), r);
    ix.Imp().MarkFirstOfChain(ix.Imp().get_DataPageCount());
    smart_ptr<TextSink> sink = new TextSink;
    EXPECT_FALSE(ix.index->Diagnose(sink.get(), 3));
    EXPECT_NE(sink->text.find("Index Inventory pages CORRUPTED."), std::string::npos) << sink->text;
}

TEST(IndexDump, WritesEachValueWithItsRecIDsInLinesOfTen) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    for (RecID r : {5u, 7u, 9u}) ix.index->Insert(&ix.Value(4), r);
    smart_ptr<TextSink> sink = new TextSink;
    ix.index->Dump(sink.get());
    EXPECT_NE(sink->text.find("LogicalIndex  = 2\n"), std::string::npos) << sink->text;
    EXPECT_NE(sink->text.find("Header { ValuesCount = 1; RecIDsCount = 3; IsBig = NO }\n\n"), std::string::npos);
    EXPECT_NE(sink->text.find("1:\tValueCount = 3\t Value = 4\n\t{ 5,7,9, } \n"), std::string::npos) << sink->text;
}

}  // namespace
}  // namespace kor::test
