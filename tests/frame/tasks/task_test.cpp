/*
 * Checks how long a task lives and who keeps it alive. A task enters the shared task manager as it
 * is made, and the manager holds a reference until the task is unregistered or removed. A counter
 * in the test rises and falls with the task objects, which makes their destruction visible. As the
 * tests share one manager, each takes its tasks out again before it ends.
 */
#include "frame/task.h"

#include <gtest/gtest.h>

namespace kor {
namespace {

class CountingTask final : public Task {
public:
    CountingTask(const char* name, int* alive) : Task(String(name)), mAlive(alive) { ++*mAlive; }
    ~CountingTask() override { --*mAlive; }
    double get_Progress() const override { return 0.5; }
    void Run() override {}

private:
    // Not owned: the counter belongs to the test and must outlive the task.
    int* mAlive;
};

TEST(TaskManager, HoldsATaskFromItsMakingToItsUnregistering) {
    int alive = 0;
    I_TaskManager* manager = get_TaskManager();
    const u32 before = manager->get_Count();
    {
        smart_ptr<CountingTask> task(new CountingTask("export", &alive));
        ASSERT_EQ(manager->get_Count(), before + 1);
        // Task numbers begin at 1 and a new task goes last, so it has the number before + 1.
        EXPECT_EQ(manager->get_Task(before + 1).get(), task.get());
        EXPECT_EQ(manager->get_Task(before + 1)->get_Name(), String("export"));
        task->Unregister();
        EXPECT_EQ(manager->get_Count(), before);
        EXPECT_EQ(alive, 1) << "the owner still holds it";
    }
    EXPECT_EQ(alive, 0);
}

TEST(TaskManager, KeepsATaskThatIsNeverUnregistered) {
    int alive = 0;
    I_TaskManager* manager = get_TaskManager();
    smart_ptr<I_Task> task(new CountingTask("formula", &alive));
    // Read after the task was made, so it is also the number of that task.
    const u32 count = manager->get_Count();
    task = nullptr;
    EXPECT_EQ(alive, 1);
    ASSERT_EQ(manager->get_Count(), count);
    manager->get_Task(count)->Unregister();
    EXPECT_EQ(alive, 0) << "the manager held the last reference";
}

TEST(TaskManager, AnswersNullOutsideItsListAndIgnoresUnknownTasks) {
    int alive = 0;
    I_TaskManager* manager = get_TaskManager();
    smart_ptr<CountingTask> task(new CountingTask("dump", &alive));
    const u32 count = manager->get_Count();
    EXPECT_EQ(manager->get_Task(0), nullptr);
    EXPECT_EQ(manager->get_Task(count + 1), nullptr);
    manager->Remove(task.get());
    // The second removal finds nothing, so the count falls by one and not by two.
    manager->Remove(task.get());
    EXPECT_EQ(manager->get_Count(), count - 1);
    EXPECT_EQ(alive, 1);
}

TEST(Task, StartsFreshAndStopsInStatesTwoAndThree) {
    int alive = 0;
    smart_ptr<CountingTask> task(new CountingTask("import", &alive));
    EXPECT_EQ(task->get_State(), 0);
    EXPECT_EQ(task->get_Value(), 0);
    EXPECT_EQ(task->get_Observer(), nullptr);
    EXPECT_FALSE(task->IsStopped());
    const struct {
        i32 state;
        bool stopped;
    } cases[] = {{1, false}, {2, true}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        task->put_State(c.state);
        EXPECT_EQ(task->IsStopped(), c.stopped) << "state " << c.state;
    }
    // Otherwise the manager would keep the task, with its pointer to `alive`, after the test has
    // returned.
    task->Unregister();
}

TEST(Task, HoldsItsObserverUntilReplaced) {
    int alive = 0, observed = 0;
    smart_ptr<CountingTask> task(new CountingTask("run", &alive));
    {
        smart_ptr<CountingTask> observer(new CountingTask("observer", &observed));
        // Drops the manager's reference, so that after the inner scope only the one held by `task`
        // keeps the observer alive.
        observer->Unregister();
        task->put_Observer(observer.get());
    }
    EXPECT_EQ(observed, 1);
    EXPECT_NE(task->get_Observer(), nullptr);
    task->put_Observer(nullptr);
    EXPECT_EQ(observed, 0);
    task->Unregister();
}

}  // namespace
}  // namespace kor
