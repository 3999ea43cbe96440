#pragma once

#include <vector>

#include "kor/goods.h"

namespace kor {

// The producer's half of change notification, carried by tables, views, stored procedures and
// triggers. Consumers are borrowed and listed in the order they registered, duplicates
// included; each consumer keeps its own list of what it depends on (`Consumer_Imp`).
//
// Counting and `QueryInterface` belong to the carrying object.
class Goods_Imp : public I_Goods {
public:
    Goods_Imp() = default;
    Goods_Imp(const Goods_Imp&) = delete;
    Goods_Imp& operator=(const Goods_Imp&) = delete;

    u32 get_ConsumerCount() const override { return u32(mConsumers.size()); }
    smart_ptr<I_Consumer> get_Consumer(u32 index) const override;
    void AddConsumer(I_Consumer* consumer) override;
    void RemoveConsumer(I_Consumer* consumer) override;
    // Last registered first: a view or a stored procedure drops its compiled object, a
    // trigger its compiled body; then each consumer leaves, so that none is left. A consumer
    // that still depends on this producer registers again when it compiles next.
    void NotifyConsumers() override;

protected:
    // Tells every consumer, last first, that this producer is gone: it leaves the consumer's
    // list and the consumer's lost-goods flag is set.
    ~Goods_Imp() override;

private:
    std::vector<I_Consumer*> mConsumers;
};

class I_TableEx;

// The first consumer of `table` that would outlive its drop: any but the table's own triggers,
// which go with the table. Null when there is none.
smart_ptr<I_Consumer> FirstConsumerBesidesOwnTriggers(I_TableEx& table);

}  // namespace kor
