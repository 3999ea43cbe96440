#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

class I_Consumer;

// What a consumer is, as it tells its producers.
enum EConsumerKind : u32 {
    kConsumerTable = 1,
    kConsumerView = 3,
    kConsumerTrigger = 4,
    kConsumerStoredProcedure = 5,
};

// A producer of change notices: tables, views and triggers tell the objects that depend on
// them when they change or go away. Exported so that a host can derive its own producers.
class KOR_API I_Goods : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 751;

    virtual u32 get_ConsumerCount() const = 0;
    // 1-based; null for 0 and beyond the count.
    virtual smart_ptr<I_Consumer> get_Consumer(u32 index) const = 0;
    // Appends, even a consumer that is already listed.
    virtual void AddConsumer(I_Consumer* consumer) = 0;
    // Removes the first entry of that consumer; nothing when it is absent.
    virtual void RemoveConsumer(I_Consumer* consumer) = 0;
    // Tells every consumer that this producer changed; compiled dependants drop what they
    // compiled against it.
    virtual void NotifyConsumers() = 0;
};

// An object that depends on producers and hears from them. Exported so that a host can derive
// its own consumers.
class KOR_API I_Consumer : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 353;

    virtual EConsumerKind get_ConsumerKind() const = 0;
    // "table 'name'", "trigger 'name'" ...
    virtual String get_Description() const = 0;

    virtual u32 get_GoodsCount() const = 0;
    // 1-based; null outside 1 to the count.
    virtual smart_ptr<I_Goods> get_Goods(u32 index) const = 0;
    // Lists the producer once and registers with it; nothing when it is listed already.
    virtual void AddGoods(I_Goods* goods) = 0;
    // Unlists the producer when present, and always leaves the producer's list.
    virtual void RemoveGoods(I_Goods* goods) = 0;
    // Leaves the list of every producer, last first, and empties its own list.
    virtual void RemoveAllGoods() = 0;

    // Set when a producer went away under the consumer.
    virtual bool get_LostGoods() const = 0;
    virtual void put_LostGoods(bool lost) = 0;
};

}  // namespace kor
