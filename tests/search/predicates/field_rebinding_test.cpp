/*
 * Checks that field leaves of a condition are pointed at the columns of a result table that show
 * the same data. A leaf and a column belong together when they share the storage object and the
 * table's place in the FROM list; the field objects themselves differ. The tests go from looking
 * up one column, through making a new node for it, to walking a whole tree. Each test builds its
 * own Fixture, so a rebound leaf doesn't carry over into the next test.
 */
#include "search/predicates/field_rebinding.h"

#include <gtest/gtest.h>

#include <vector>

#include "expressions/fields/field_node.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/expression_doubles.h"
#include "search/predicates/logical_predicates.h"
#include "search/support/field_double.h"

namespace kor {
namespace {

using test::Func;
using test::IndexStorage;

class ColumnTable;

// A Long field that keeps its values in `storage`; as a column of a result table it carries
// the place of its source's table in the FROM list.
class ColumnField final : public Unknown_Over<test::Stub_FieldEx, I_Field, I_FieldEx> {
public:
    ColumnField(smart_ptr<I_FldStorage> storage, u32 joinColumn)
        : storage(std::move(storage)), joinColumn(joinColumn) {}

    VALUE_TYPE get_Type() const override { return kTypeLong; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
    smart_ptr<I_FldStorage> get_Storage() const override { return storage; }
    u32 get_JoinColumnIndex() const override { return joinColumn; }

    smart_ptr<I_FldStorage> storage;
    // The source fields carry 0 here, the result columns 1 for table a and 2 for table b: the
    // number a leaf's join index has to equal.
    u32 joinColumn;
};

// A table that only lists its fields.
class ColumnTable final : public Unknown_Over<test::Stub_TableEx, I_Table, I_TableEx> {
public:
    u16 get_FieldCount() const override { return static_cast<u16>(fields.size()); }
    // Positions count from 1, so position 1 reads fields[0]. Position 0 or one past the end makes
    // at() throw instead of reading outside the vector.
    smart_ptr<I_Field> get_Field(u16 position) const override { return fields.at(position - 1); }

    std::vector<smart_ptr<I_Field>> fields;
};

// Two source tables of a FROM list, a (join index 1) and b (2), with one field each, and a
// result table whose columns show a.v, b.w, and a.v once more.
struct Fixture {
    smart_ptr<I_FldStorage> v{new IndexStorage};
    smart_ptr<I_FldStorage> w{new IndexStorage};
    smart_ptr<I_Field> av{new ColumnField(v, 0)};
    smart_ptr<I_Field> bw{new ColumnField(w, 0)};
    smart_ptr<ColumnTable> result{new ColumnTable};

    Fixture() {
        // b.w stands first, so a lookup of a.v can't succeed by simply taking the first column.
        // The two equal columns for a.v, fields[1] and fields[2], show that the earlier one wins.
        result->fields.push_back(new ColumnField(w, 2));
        result->fields.push_back(new ColumnField(v, 1));
        result->fields.push_back(new ColumnField(v, 1));
    }

    smart_ptr<I_ENode> Leaf(const smart_ptr<I_Field>& field, u32 joinIndex) {
        smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(field, kAliasNone);
        // The place is set on the leaf and not on the field, so one field can be tried with the
        // places 0, 1 and 2.
        leaf->put_JoinIndex(joinIndex);
        return leaf;
    }
    smart_ptr<I_Table> Table() { return result; }
    I_Field* FieldOf(const smart_ptr<I_ENode>& node) { return node ? node->get_Field().get() : nullptr; }
};

TEST(FieldRebinding, FindsTheFirstColumnOfTheSameStorageAndJoinIndex) {
    Fixture f;
    EXPECT_EQ(FindMatchingField(f.Table(), f.Leaf(f.av, 1)).get(), f.result->fields[1].get());
    EXPECT_EQ(FindMatchingField(f.Table(), f.Leaf(f.bw, 2)).get(), f.result->fields[0].get());
    // Another table's place, no place, or no column of the field.
    EXPECT_FALSE(FindMatchingField(f.Table(), f.Leaf(f.av, 2)));
    EXPECT_FALSE(FindMatchingField(f.Table(), f.Leaf(f.av, 0)));
    // A fresh storage object equals neither v nor w, so the join index 1 alone must not be enough
    // for a match.
    smart_ptr<I_Field> other(new ColumnField(smart_ptr<I_FldStorage>(new IndexStorage), 0));
    EXPECT_FALSE(FindMatchingField(f.Table(), f.Leaf(other, 1)));
    EXPECT_FALSE(MakeFieldNodeForTable(f.Table(), test::Int(1)));

    smart_ptr<I_ENode> made = MakeFieldNodeForTable(f.Table(), f.Leaf(f.bw, 2));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_NodeKind(), kNodeField);
    EXPECT_EQ(f.FieldOf(made), f.result->fields[0].get());
}

TEST(FieldRebinding, ReplacesEveryMatchingLeafOfTheTreeInPlace) {
    Fixture f;
    smart_ptr<I_ENode> unplaced = f.Leaf(f.av, 0);
    smart_ptr<I_ENode> sum = Func({f.Leaf(f.av, 1), f.Leaf(f.bw, 2), test::Int(3)});
    auto test = make_counted<ENode_Pred_Test>(f.Leaf(f.bw, 2), smart_ptr<I_ENode>(new ENode_Truth_Value(1)));
    auto condition = make_counted<ENode_Pred_And>(
        test::Args({make_counted<ENode_Pred_Expr>(sum), test, make_counted<ENode_Pred_Not>(unplaced)}));

    RebindFieldRefs(f.Table(), condition, nullptr, 0);

    // The leaves are read back through their parents, because a pointer to an old leaf wouldn't
    // show that another node has taken its place. Children count from 1, in the order given to
    // Func.
    EXPECT_EQ(f.FieldOf(sum->get_Child(1)), f.result->fields[1].get());
    EXPECT_EQ(f.FieldOf(sum->get_Child(2)), f.result->fields[0].get());
    EXPECT_EQ(sum->get_Child(3)->get_NodeKind(), kNodeIntConst);
    EXPECT_EQ(f.FieldOf(test->get_Tested()), f.result->fields[0].get());
    // Compared as a node, not by its field: the leaf with join index 0 must still be the same
    // object below the NOT.
    EXPECT_EQ(condition->get_Child(3)->get_Child(1), unplaced);
}

TEST(FieldRebinding, LeavesARootLeafThatHasNoParent) {
    Fixture f;
    smart_ptr<I_ENode> leaf = f.Leaf(f.av, 1);
    RebindFieldRefs(f.Table(), leaf, nullptr, 0);
    // fields[1] would match this leaf, but without a parent there is nowhere to put a replacement,
    // so it still names av.
    EXPECT_EQ(f.FieldOf(leaf), f.av.get());
}

}  // namespace
}  // namespace kor
