#pragma once

#include "kor/task.h"
#include "kshared/base/arrays.h"

namespace kor {

// The base of the engine's task kinds. Making a task registers it with the task manager, whose
// reference keeps it alive until `Unregister`; a task kind's constructor must therefore not
// throw once this base is built.
class Task : public Unknown_Imp<I_Task> {
public:
    explicit Task(const String& name);

    String get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    i32 get_State() const override { return mState; }
    void put_State(i32 state) override { mState = state; }
    i32 get_Value() const override { return mValue; }
    void put_Value(i32 value) override { mValue = value; }
    smart_ptr<I_Unknown> get_Observer() const override { return mObserver; }
    void put_Observer(I_Unknown* observer) override { mObserver = observer; }
    void Unregister() override;

    bool IsStopped() const noexcept { return mState == kTaskStateStopRequested || mState == kTaskStateStopped; }

protected:
    ~Task() override;

    bool mFlag = false;  // kept for the task kinds; the base does not read it

private:
    String mName;
    smart_ptr<I_Unknown> mObserver;
    i32 mState = kTaskStateNew;
    i32 mValue = 0;
};

// Runs `task` on the calling thread and takes it out of the task manager, however the run ends.
void RunAndUnregister(Task& task);

// The process's task registry: it holds a reference to each task from its making until
// `Unregister`, in the order they were made.
class Task_Manager final : public Unknown_Imp<I_TaskManager> {
public:
    Task_Manager();

    u32 get_Count() const override { return mTasks->get_Count(); }
    void Add(I_Task* task) override;
    void Remove(I_Task* task) override;
    smart_ptr<I_Task> get_Task(u32 index) const override;

private:
    smart_ptr<ArrayOfSmartPtrs<I_Task>> mTasks;
};

}  // namespace kor
