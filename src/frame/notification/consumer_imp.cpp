#include "frame/notification/consumer_imp.h"

#include <algorithm>

namespace kor {

smart_ptr<I_Goods> Consumer_Imp::get_Goods(u32 index) const {
    if (index == 0 || index > mGoods.size()) return nullptr;
    return smart_ptr<I_Goods>(mGoods[index - 1]);
}

void Consumer_Imp::AddGoods(I_Goods* goods) {
    if (goods == nullptr || std::find(mGoods.begin(), mGoods.end(), goods) != mGoods.end()) return;
    mGoods.push_back(goods);
    goods->AddConsumer(this);
}

void Consumer_Imp::RemoveGoods(I_Goods* goods) {
    if (goods == nullptr) return;
    auto it = std::find(mGoods.begin(), mGoods.end(), goods);
    if (it != mGoods.end()) mGoods.erase(it);
    goods->RemoveConsumer(this);
}

void Consumer_Imp::RemoveAllGoods() {
    // The list is emptied too: a producer that no longer knows this consumer would not say
    // when it goes, and the entry would point at nothing.
    for (size_t i = mGoods.size(); i >= 1; --i) mGoods[i - 1]->RemoveConsumer(this);
    mGoods.clear();
}

}  // namespace kor
