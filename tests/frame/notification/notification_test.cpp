/*
 * Checks the links between producers and the consumers that depend on them. AddGoods on a consumer
 * enters the link on both sides, while AddConsumer on a producer enters it just there. The links
 * end in three ways: the consumer leaves, the producer notifies, or the producer is destroyed.
 * Only the last one marks the consumer as having lost goods.
 */
#include <gtest/gtest.h>

#include "support/doubles/notification_doubles.h"

namespace kor::test {
namespace {

TEST(Notification, ListsAProducerOnceOnEachSideButAConsumerAsOftenAsItIsAdded) {
    smart_ptr<Producer> producer(new Producer);
    smart_ptr<ViewConsumer> view(new ViewConsumer);
    view->AddGoods(producer.get());
    view->AddGoods(producer.get());
    EXPECT_EQ(view->get_GoodsCount(), 1u);
    EXPECT_EQ(producer->get_ConsumerCount(), 1u);
    EXPECT_EQ(producer->get_Consumer(1).get(), static_cast<I_Consumer*>(view.get()));
    // Positions count from 1; 0 and the one after the last give an empty pointer.
    EXPECT_FALSE(producer->get_Consumer(0));
    EXPECT_FALSE(producer->get_Consumer(2));
    EXPECT_EQ(view->get_Goods(1).get(), static_cast<I_Goods*>(producer.get()));
    EXPECT_FALSE(view->get_Goods(0));
    EXPECT_FALSE(view->get_Goods(2));

    smart_ptr<ProcedureConsumer> procedure(new ProcedureConsumer);
    producer->AddConsumer(procedure.get());
    producer->AddConsumer(procedure.get());
    // One entry for the view and two for the procedure. Each removal takes out a single entry, so
    // the count goes from 3 to 2 and then to 1.
    EXPECT_EQ(producer->get_ConsumerCount(), 3u);
    producer->RemoveConsumer(procedure.get());
    EXPECT_EQ(producer->get_ConsumerCount(), 2u);
    EXPECT_EQ(producer->get_Consumer(2).get(), static_cast<I_Consumer*>(procedure.get()));

    // A producer the consumer never listed still loses the consumer.
    procedure->RemoveGoods(producer.get());
    EXPECT_EQ(producer->get_ConsumerCount(), 1u);
    view->RemoveGoods(producer.get());
    EXPECT_EQ(producer->get_ConsumerCount(), 0u);
    EXPECT_EQ(view->get_GoodsCount(), 0u);
}

TEST(Notification, TellsEveryConsumerOnceToDropWhatItCompiledAndLeavesBothSidesEmpty) {
    smart_ptr<Producer> producer(new Producer);
    smart_ptr<ViewConsumer> view(new ViewConsumer);
    smart_ptr<ProcedureConsumer> procedure(new ProcedureConsumer);
    smart_ptr<TriggerDouble> trigger(new TriggerDouble("tr", kTriggerAfter, kTriggerOnInsert, true));
    view->AddGoods(producer.get());
    procedure->AddGoods(producer.get());
    trigger->AddGoods(producer.get());

    producer->NotifyConsumers();
    EXPECT_EQ(view->drops, 1u);
    EXPECT_EQ(procedure->drops, 1u);
    EXPECT_EQ(trigger->resets, 1u);
    EXPECT_EQ(producer->get_ConsumerCount(), 0u);
    // The three pointers have different types, so the list must name the common interface.
    for (I_Consumer* consumer : std::initializer_list<I_Consumer*>{view.get(), procedure.get(), trigger.get()}) {
        EXPECT_EQ(consumer->get_GoodsCount(), 0u);
        // Notifying takes the links apart on both sides but is no loss: the producer still exists.
        EXPECT_FALSE(consumer->get_LostGoods());
    }
}

TEST(Notification, LetsConsumersKnowThatTheirProducerIsGone) {
    smart_ptr<ViewConsumer> view(new ViewConsumer);
    smart_ptr<Producer> kept(new Producer);
    {
        // This pointer is the sole owner, as being listed by the view does not keep a producer
        // alive. It is destroyed at the end of the block and takes itself off the view's list.
        smart_ptr<Producer> gone(new Producer);
        view->AddGoods(kept.get());
        view->AddGoods(gone.get());
    }
    EXPECT_TRUE(view->get_LostGoods());
    EXPECT_EQ(view->get_GoodsCount(), 1u);
    EXPECT_EQ(view->get_Goods(1).get(), static_cast<I_Goods*>(kept.get()));

    // Leaving every producer empties the own list as well, so that no entry outlives the
    // producer it names.
    view->RemoveAllGoods();
    EXPECT_EQ(kept->get_ConsumerCount(), 0u);
    EXPECT_EQ(view->get_GoodsCount(), 0u);
}

}  // namespace
}  // namespace kor::test
