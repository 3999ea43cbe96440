#include "frame/notification/goods_imp.h"

#include <algorithm>

#include "kor/stored_procedure.h"
#include "kor/table.h"
#include "kor/trigger.h"
#include "kor/view.h"

namespace kor {

smart_ptr<I_Consumer> Goods_Imp::get_Consumer(u32 index) const {
    if (index == 0 || index > mConsumers.size()) return nullptr;
    return smart_ptr<I_Consumer>(mConsumers[index - 1]);
}

void Goods_Imp::AddConsumer(I_Consumer* consumer) {
    if (consumer != nullptr) mConsumers.push_back(consumer);
}

void Goods_Imp::RemoveConsumer(I_Consumer* consumer) {
    auto it = std::find(mConsumers.begin(), mConsumers.end(), consumer);
    if (it != mConsumers.end()) mConsumers.erase(it);
}

namespace {

// The consumer forgets what it compiled against its producers.
void DropCompiledState(I_Consumer& consumer) {
    switch (consumer.get_ConsumerKind()) {
        case kConsumerView:
            if (auto* view = static_cast<I_View*>(consumer.QueryInterface(I_View::kIID))) view->put_SqlObject(nullptr);
            break;
        case kConsumerStoredProcedure:
            if (auto* procedure = static_cast<I_StoredProcedure*>(consumer.QueryInterface(I_StoredProcedure::kIID)))
                procedure->put_SqlObject(nullptr);
            break;
        case kConsumerTrigger:
            if (auto* trigger = static_cast<I_Trigger*>(consumer.QueryInterface(I_Trigger::kIID))) trigger->Reset();
            break;
        case kConsumerTable:
            break;
    }
}

}  // namespace

void Goods_Imp::NotifyConsumers() {
    // Each step may shorten the list by more than one entry (a trigger's reset notifies in
    // turn), so the walk reads the list afresh at every position.
    for (size_t i = mConsumers.size(); i >= 1; --i) {
        if (i > mConsumers.size()) continue;
        I_Consumer* consumer = mConsumers[i - 1];
        DropCompiledState(*consumer);
        consumer->RemoveGoods(this);
    }
}

smart_ptr<I_Consumer> FirstConsumerBesidesOwnTriggers(I_TableEx& table) {
    const smart_ptr<I_Goods> goods = query_interface<I_Goods>(&table);
    if (!goods) return nullptr;
    for (u32 i = 1, n = goods->get_ConsumerCount(); i <= n; ++i) {
        smart_ptr<I_Consumer> consumer = goods->get_Consumer(i);
        if (!consumer) continue;
        if (consumer->get_ConsumerKind() == kConsumerTrigger)
            if (const smart_ptr<I_Trigger> trigger = query_interface<I_Trigger>(consumer.get());
                trigger && trigger->get_TriggeringObjectType() == kTriggeringTable &&
                trigger->get_Table().get() == &table)
                continue;
        return consumer;
    }
    return nullptr;
}

Goods_Imp::~Goods_Imp() {
    while (!mConsumers.empty()) {
        I_Consumer* consumer = mConsumers.back();
        // The consumer's `RemoveGoods` takes it out of this list; it is taken out here too
        // in case the consumer is not listed with this producer.
        consumer->RemoveGoods(this);
        consumer->put_LostGoods(true);
        if (!mConsumers.empty() && mConsumers.back() == consumer) mConsumers.pop_back();
    }
}

}  // namespace kor
