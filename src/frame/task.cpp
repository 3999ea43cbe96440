#include "frame/task.h"

namespace kor {

Task::Task(const String& name) : mName(name) { get_TaskManager()->Add(this); }

Task::~Task() = default;

void Task::Unregister() {
    // The manager's reference may be the last one: nothing touches the task afterwards.
    get_TaskManager()->Remove(this);
}

void RunAndUnregister(Task& task) {
    struct Unregistering {
        Task& task;
        ~Unregistering() { task.Unregister(); }
    } unregistering{task};
    task.Run();
}

Task_Manager::Task_Manager() : mTasks(new ArrayOfSmartPtrs<I_Task>(1)) {}

void Task_Manager::Add(I_Task* task) { mTasks->AddItem(smart_ptr<I_Task>(task)); }

void Task_Manager::Remove(I_Task* task) {
    const u32 position = mTasks->FindIndex(static_cast<const I_Task*>(task));
    if (position == 0) return;
    // Held until the list is consistent again, in case the manager held the last reference.
    smart_ptr<I_Task> keep = mTasks->get_Item(position);
    mTasks->RemoveItemByIndex(position);
}

smart_ptr<I_Task> Task_Manager::get_Task(u32 index) const {
    if (index < 1 || index > mTasks->get_Count()) return nullptr;
    return mTasks->get_Item(index);
}

I_TaskManager* get_TaskManager() {
    static const smart_ptr<Task_Manager> manager(new Task_Manager);
    return manager.get();
}

}  // namespace kor
