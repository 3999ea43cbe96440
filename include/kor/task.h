#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

// The states of a task that the engine itself reads. Others are its owner's own.
enum TaskState : i32 {
    kTaskStateNew = 0,
    kTaskStateRunning = 1,
    kTaskStateStopRequested = 2,  // set by whoever wants the task to stop
    kTaskStateFinished = 2,       // a task leaves its run in this state
    kTaskStateStopped = 3,
};

// One long operation while it runs: a formula over many records, an export or import, an SQL
// dump. It runs on its caller's thread; a host can watch its progress and ask it to stop.
class I_Task : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 2002;

    virtual String get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual i32 get_State() const = 0;
    // `kTaskStateStopRequested` asks the task to leave its loop at the next step.
    virtual void put_State(i32 state) = 0;
    // A second value kept for the task's owner.
    virtual i32 get_Value() const = 0;
    virtual void put_Value(i32 value) = 0;
    // An object attached by the task's owner, or null.
    virtual smart_ptr<I_Unknown> get_Observer() const = 0;
    virtual void put_Observer(I_Unknown* observer) = 0;
    // The share done, from 0 to 1.
    virtual double get_Progress() const = 0;
    virtual void Run() = 0;
    // Takes the task out of the task manager.
    virtual void Unregister() = 0;
};

// The registry of the process's tasks, counted from 1.
class I_TaskManager : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 2003;

    virtual u32 get_Count() const = 0;
    virtual void Add(I_Task* task) = 0;
    // Nothing when the task is not registered.
    virtual void Remove(I_Task* task) = 0;
    // The task at `index`, or null outside 1 to the count.
    virtual smart_ptr<I_Task> get_Task(u32 index) const = 0;
};

// The process's task manager, made on first use and kept to the end of the process.
KOR_API I_TaskManager* get_TaskManager();

}  // namespace kor
