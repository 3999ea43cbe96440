#pragma once

#include <atomic>

#include "kshared/base/types.h"

namespace kor {

// The numeric id of an interface, answered by `QueryInterface`.
using InterfaceID = u32;

// The base of every engine interface. Interfaces derive from it virtually, so an object
// that implements several of them still has one count.
//
// A new object starts with a count of 0; the first `smart_ptr` to it makes that 1, and the
// last `Release` deletes it.
class I_Unknown {
public:
    static constexpr InterfaceID kIID = 1;

    virtual u32 AddRef() const noexcept = 0;
    virtual u32 Release() const noexcept = 0;
    // The object seen as the interface `iid`, or null when it is not one. Adds no reference.
    virtual void* QueryInterface(InterfaceID iid) noexcept = 0;

protected:
    virtual ~I_Unknown() = default;
};

// Answers `QueryInterface` for `Impl` from the ids of the interfaces it lists: the first
// listed interface whose `kIID` is `iid`, or `I_Unknown` for id 1.
template <class Impl, class... Interfaces>
void* InterfaceTableQueryInterface(Impl* self, InterfaceID iid) noexcept {
    void* found = nullptr;
    ((found == nullptr && iid == Interfaces::kIID ? (found = static_cast<Interfaces*>(self)) : nullptr), ...);
    if (found == nullptr && iid == I_Unknown::kIID) found = static_cast<I_Unknown*>(self);
    return found;
}

// Reference counting and `QueryInterface`, written once. An implementation derives from
// `Unknown_Imp<Interfaces...>` and lists the interfaces that `QueryInterface` answers.
//
// The count is a plain integer: the engine runs on its caller's thread.
template <class... Interfaces>
class Unknown_Imp : public Interfaces... {
public:
    Unknown_Imp() = default;
    Unknown_Imp(const Unknown_Imp&) : mRefCount(0) {}
    Unknown_Imp& operator=(const Unknown_Imp&) { return *this; }

    u32 AddRef() const noexcept override { return ++mRefCount; }
    u32 Release() const noexcept override {
        const u32 left = --mRefCount;
        if (left == 0) delete this;
        return left;
    }
    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<Unknown_Imp, Interfaces...>(this, iid);
    }

    u32 get_RefCount() const noexcept { return mRefCount; }

protected:
    ~Unknown_Imp() override = default;

private:
    mutable u32 mRefCount = 0;
};

// Reference counting and `QueryInterface` over an implementation class that already brings
// its interfaces as virtual bases (a file over `File`, say), where `Unknown_Imp` would add
// them a second time. `QueryInterface` answers the listed interfaces.
//
//   class FileWin final : public Unknown_Over<FileWin_Base, I_File, I_Storage, I_AspectHost> {};
template <class Base, class... Interfaces>
class Unknown_Over : public Base {
public:
    using Base::Base;

    u32 AddRef() const noexcept override { return ++mRefCount; }
    u32 Release() const noexcept override {
        const u32 left = --mRefCount;
        if (left == 0) delete this;
        return left;
    }
    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<Unknown_Over, Interfaces...>(this, iid);
    }

    u32 get_RefCount() const noexcept { return mRefCount; }

protected:
    ~Unknown_Over() override = default;

private:
    mutable u32 mRefCount = 0;
};

}  // namespace kor
