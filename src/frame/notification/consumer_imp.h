#pragma once

#include <vector>

#include "kor/goods.h"

namespace kor {

// The consumer's half of change notification: the producers an object depends on, each listed
// once and borrowed, and whether one of them went away. The carrying object answers its kind
// and description, and leaves its producers (`RemoveAllGoods`) before it is destroyed.
//
// Counting and `QueryInterface` belong to the carrying object.
class Consumer_Imp : public I_Consumer {
public:
    Consumer_Imp() = default;
    Consumer_Imp(const Consumer_Imp&) = delete;
    Consumer_Imp& operator=(const Consumer_Imp&) = delete;

    u32 get_GoodsCount() const override { return u32(mGoods.size()); }
    smart_ptr<I_Goods> get_Goods(u32 index) const override;
    void AddGoods(I_Goods* goods) override;
    void RemoveGoods(I_Goods* goods) override;
    // Leaves every producer, last first, and empties the list.
    void RemoveAllGoods() override;

    bool get_LostGoods() const override { return mLostGoods; }
    void put_LostGoods(bool lost) override { mLostGoods = lost; }

protected:
    ~Consumer_Imp() override = default;

private:
    std::vector<I_Goods*> mGoods;
    bool mLostGoods = false;
};

}  // namespace kor
