/*
 * Pins down what a bare expression node answers before a derived class computes anything, and the
 * rules the base class keeps on behalf of derived nodes: cutting texts, sizing buffers, picking a
 * field type and comparing trees. The tests drive either a plain ENode or small doubles such as
 * Leaf, whose public fields set its answers. Null is a state that an evaluation leaves behind, so
 * a getter has to run before IsNull tells anything. The last test covers the free function that
 * settles how two kinds of operand are compared.
 */
#include <gtest/gtest.h>

#include "expressions/support/expression_doubles.h"

namespace kor::test {
namespace {

TEST(ENode, AnswersEveryValueAsNullUntilAClassComputesOne) {
    smart_ptr<ENode> node(new ENode(kNodeOther));
    // Nothing has been evaluated yet, so the answer is still false; the get_Long call that follows
    // is what sets the null state.
    EXPECT_FALSE(node->IsNull());
    EXPECT_EQ(node->get_Long(0), 0);
    EXPECT_TRUE(node->IsNull());
    EXPECT_EQ(node->get_LLong(5), 0);
    EXPECT_EQ(node->get_Double(0), 0.0);
    EXPECT_FALSE(node->get_String(0, kNoLengthLimit).has_value());
    EXPECT_FALSE(node->get_String(0, 0).has_value());
    UChar buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(node->CopyString(0, buffer, 4), buffer);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(node->get_LengthState(), kLengthUnbounded);
    EXPECT_EQ(node->get_MaxLength(0), 0u);
    EXPECT_EQ(node->get_BufferLength(0), 2u);
    u16 flag = 0;
    // 99 is a marker: finding it again below proves that get_FieldType leaves the length alone for
    // this type.
    u32 length = 99;
    EXPECT_EQ(node->get_FieldType(flag, length), kTypeLLong);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(length, 99u);
    EXPECT_TRUE(node->IsLeaf());
    EXPECT_EQ(node->get_Child(1), nullptr);
    EXPECT_TRUE(node->UsesOnlyFields(nullptr));
    EXPECT_TRUE(node->UnlockLinkedRecords(nullptr, 0));
    EXPECT_EQ(node->MakeValue(), nullptr);
    EXPECT_EQ(GetFirstRange(*node), nullptr);
}

TEST(ENode, IsOneCountedObjectSeenAsExpressionAndAsNode) {
    smart_ptr<I_ENode> node = Int(1);
    auto* unknown = static_cast<I_Unknown*>(node.get());
    EXPECT_EQ(unknown->QueryInterface(I_ENode::kIID), node.get());
    auto* asNode = static_cast<I_Node*>(unknown->QueryInterface(I_Node::kIID));
    ASSERT_NE(asNode, nullptr);
    EXPECT_EQ(unknown->QueryInterface(I_Unknown::kIID), static_cast<I_Unknown*>(asNode));
    smart_ptr<I_Node> second(asNode);
    // QueryInterface adds no reference, so the count is 1 for node plus 1 for second, and AddRef
    // answers 3. The Release below pays that extra reference back; without it the object would
    // outlive both pointers.
    EXPECT_EQ(node->AddRef(), 3u);
    node->Release();
}

TEST(ENode, TextIsCutOnlyByTheCallersLimitNotByALowMaximum) {
    auto leaf = Leaf();
    leaf->put_DataType(kDataString);
    leaf->text = std::u16string(300, u'a') + u"bcde";
    leaf->maxLength = 3;  // stale: far below the text
    // 300 + 4 characters make 304, whatever the stale maximum of 3 says. A caller's limit of 3 or
    // 302 does cut, while 5000 is merely a cap above the length.
    EXPECT_EQ(leaf->get_String(0, kNoLengthLimit)->length(), 304);
    EXPECT_EQ(leaf->get_String(0, 3)->toU16(), u"aaa");
    EXPECT_EQ(leaf->get_String(0, 302)->length(), 302);
    EXPECT_EQ(leaf->get_String(0, 5000)->length(), 304);
    leaf->maxLength = 0xFFFFFFFF;  // unbounded: no room is taken on its word
    EXPECT_EQ(leaf->get_String(0, kNoLengthLimit)->length(), 304);
    // An empty text is a value and a null is none; a limit of 0 must not blur the two.
    leaf->text.clear();
    ASSERT_TRUE(leaf->get_String(0, kNoLengthLimit).has_value());
    EXPECT_TRUE(leaf->get_String(0, 0)->isEmpty());
    leaf->null = true;
    EXPECT_FALSE(leaf->get_String(0, kNoLengthLimit).has_value());
    EXPECT_FALSE(leaf->get_String(0, 0).has_value());
}

TEST(ENode, KeepsAnUnboundedBufferLengthUnbounded) {
    auto leaf = Leaf();
    // The buffer is the maximum plus 2, so 10 gives 12. For 0xFFFFFFFE the sum would wrap to 0 in
    // 32 bits, so it is held at 0xFFFFFFFF.
    for (auto [max, buffer] : {std::pair{0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFEu, 0xFFFFFFFFu}, {10u, 12u}}) {
        leaf->maxLength = max;
        EXPECT_EQ(leaf->get_BufferLength(0), buffer) << max;
    }
}

TEST(ENode, NamesTheFieldTypeThatHoldsEachKindOfResult) {
    const struct {
        ENodeDataType kind;
        VALUE_TYPE type;
        u32 length;
    } cases[] = {
        {kDataUnknown, kTypeLLong, 99},     {kDataInteger, kTypeLLong, 99}, {kDataDouble, kTypeDouble, 99},
        {kDataDateTime, kTypeDateTime, 99}, {kDataDate, kTypeDate, 99},     {kDataTime, kTypeTime, 99},
        {ENodeDataType(7), kTypeEmpty, 99},
    };
    for (const auto& c : cases) {
        auto leaf = Leaf();
        leaf->put_DataType(c.kind);
        u16 flag = 0;
        u32 length = 99;
        EXPECT_EQ(leaf->get_FieldType(flag, length), c.type) << c.kind;
        EXPECT_EQ(length, c.length);
    }
    // A text of unbounded length wants a Text field; one of fixed length a String field as
    // long as its maximum.
    auto unbounded = Leaf();
    unbounded->put_DataType(kDataString);
    u16 flag = 0;
    u32 length = 99;
    EXPECT_EQ(unbounded->get_FieldType(flag, length), kTypeText);
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(Str("abcd")->get_FieldType(flag, length), kTypeString);
    EXPECT_EQ(length, 4u);
}

TEST(ENode, ComparesTreesByNodeKindsAndShapeOnly) {
    // Constants of one kind are equal whatever they hold, so a true answer says nothing about
    // values.
    EXPECT_TRUE(Int(1)->IsEqual(Int(2)));
    EXPECT_FALSE(Int(1)->IsEqual(Dbl(1.0)));
    EXPECT_FALSE(Int(1)->IsEqual(nullptr));
    EXPECT_TRUE(Func({Int(1), Str("a")})->IsEqual(Func({Int(7), Str("b")})));
    EXPECT_FALSE(Func({Int(1), Str("a")})->IsEqual(Func({Int(1), Int(2)})));
    EXPECT_FALSE(Func({Int(1)})->IsEqual(Func({Int(1), Int(1)})));
}

TEST(GetCompareType, ComparesTextWithNumbersAsDoublesAndAnyDateKindAsIntegers) {
    const u32 expected[6][6] = {
        {1, 2, 2, 1, 1, 1}, {2, 2, 2, 1, 1, 1}, {2, 2, 3, 1, 1, 1},
        {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1},
    };
    for (u32 a = 1; a <= 6; ++a)
        for (u32 b = 1; b <= 6; ++b) EXPECT_EQ(GetCompareType(a, b), expected[a - 1][b - 1]) << a << "," << b;
    // A kind outside 1 to 6 on either side gives 0, meaning no comparison type.
    for (auto [a, b] : {std::pair{0u, 1u}, {1u, 0u}, {1u, 7u}, {7u, 7u}}) EXPECT_EQ(GetCompareType(a, b), 0u);
}

}  // namespace
}  // namespace kor::test
