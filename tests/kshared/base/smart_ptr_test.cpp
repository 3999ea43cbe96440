/*
 * Exercises reference counting, interface lookup and the array classes. Square counts its living
 * instances in an integer owned by the test, so each test can tell when objects are deleted. Inner
 * scopes end the owners before that count is checked.
 */
#include "kshared/base/smart_ptr.h"

#include <gtest/gtest.h>

#include <limits>

#include "kshared/base/arrays.h"

namespace kor {
namespace {

class I_Shape : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 7001;
    virtual int Corners() const = 0;
};

class I_Named : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 7002;
};

// The counter must outlive each Square, since the destructor writes to it.
class Square final : public Unknown_Imp<I_Shape, I_Named> {
public:
    explicit Square(int* alive) : mAlive(alive) { ++*mAlive; }
    ~Square() override { --*mAlive; }
    int Corners() const override { return 4; }

private:
    int* mAlive;
};

TEST(SmartPtr, AdoptsANewObjectAndDeletesItWithTheLastReference) {
    int alive = 0;
    {
        smart_ptr<I_Shape> a(new Square(&alive));
        EXPECT_EQ(alive, 1);
        smart_ptr<I_Shape> b = a;
        // The move hands over the reference of a without adding one, so only b and c count: 2.
        smart_ptr<I_Shape> c = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(static_cast<Square*>(c.get())->get_RefCount(), 2u);
    }
    EXPECT_EQ(alive, 0);
}

TEST(SmartPtr, AnswersEachListedInterfaceAndNoOther) {
    int alive = 0;
    smart_ptr<I_Shape> shape(new Square(&alive));
    EXPECT_TRUE(query_interface<I_Named>(shape));
    EXPECT_TRUE(shape->QueryInterface(I_Unknown::kIID));
    EXPECT_EQ(shape->QueryInterface(9999), nullptr);
    EXPECT_FALSE(query_interface<I_Named>(smart_ptr<I_Shape>()));
    EXPECT_TRUE(dynamic_pointer_cast<Square>(shape));
}

TEST(Arrays, CountFromOneAndOwnTheirPointersWhenAsked) {
    Array<int> numbers;
    numbers.AddItem(5);
    numbers.AddItem(7);
    // Inserting at index 1 turns {5, 7} into {3, 5, 7}, so 7 is found at 3; 0 means not found.
    numbers.InsertItem(1, 3);
    EXPECT_EQ(numbers.get_Item(1), 3);
    EXPECT_EQ(numbers.FindIndex(7), 3u);
    EXPECT_EQ(numbers.FindIndex(9), 0u);
    // A count beyond the end removes what there is, here 5 and 7.
    numbers.RemoveItemByIndex(2, 100);
    EXPECT_EQ(numbers.get_Count(), 1u);

    int alive = 0;
    {
        ArrayOfPtrs<Square> owned;
        owned.AddItem(new Square(&alive));
        owned.AddItem(new Square(&alive));
        owned.RemoveItemByIndex(1);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);

    {
        // A count up to the end of the numbers still deletes exactly the items it removes.
        ArrayOfPtrs<Square> owned;
        for (int i = 0; i < 3; ++i) owned.AddItem(new Square(&alive));
        // In 32 bits, 2 plus this count wraps round to 1, so an end computed that way would lie
        // before the start.
        owned.RemoveItemByIndex(2, std::numeric_limits<u32>::max());
        EXPECT_EQ(owned.get_Count(), 1u);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);

    smart_ptr<ArrayOfSmartPtrs<I_Shape>> shared(new ArrayOfSmartPtrs<I_Shape>);
    // A null pointer is an item too and takes index 1.
    shared->AddItem(nullptr);
    shared->AddItem(smart_ptr<I_Shape>(new Square(&alive)));
    EXPECT_EQ(shared->get_Count(), 2u);
    EXPECT_EQ(shared->FindIndex(shared->get_Item(2).get()), 2u);
}

}  // namespace
}  // namespace kor
