#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "kshared/base/unknown.h"

namespace kor {

// An owning reference to a counted object. Copies add a reference, moves do not, and the
// destructor releases. Adopting a new object whose count is 0 makes its count 1.
template <class T>
class smart_ptr {
public:
    using element_type = T;

    constexpr smart_ptr() noexcept = default;
    constexpr smart_ptr(std::nullptr_t) noexcept {}
    smart_ptr(T* p) noexcept : mPtr(p) {
        if (mPtr) mPtr->AddRef();
    }
    smart_ptr(const smart_ptr& other) noexcept : smart_ptr(other.mPtr) {}
    smart_ptr(smart_ptr&& other) noexcept : mPtr(std::exchange(other.mPtr, nullptr)) {}

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    smart_ptr(const smart_ptr<U>& other) noexcept : smart_ptr(static_cast<T*>(other.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    smart_ptr(smart_ptr<U>&& other) noexcept : mPtr(other.detach()) {}

    ~smart_ptr() {
        if (mPtr) mPtr->Release();
    }

    smart_ptr& operator=(smart_ptr other) noexcept {
        std::swap(mPtr, other.mPtr);
        return *this;
    }

    T* get() const noexcept { return mPtr; }
    T* operator->() const noexcept { return mPtr; }
    T& operator*() const noexcept { return *mPtr; }
    explicit operator bool() const noexcept { return mPtr != nullptr; }

    void reset(T* p = nullptr) noexcept { *this = smart_ptr(p); }

    // Takes over a reference the caller already holds, without adding one.
    static smart_ptr adopt(T* p) noexcept {
        smart_ptr result;
        result.mPtr = p;
        return result;
    }
    // Gives up the reference without releasing it.
    T* detach() noexcept { return std::exchange(mPtr, nullptr); }

    friend bool operator==(const smart_ptr& a, const smart_ptr& b) noexcept { return a.mPtr == b.mPtr; }
    friend bool operator==(const smart_ptr& a, std::nullptr_t) noexcept { return a.mPtr == nullptr; }

private:
    T* mPtr = nullptr;
};

template <class T, class... Args>
smart_ptr<T> make_counted(Args&&... args) {
    return smart_ptr<T>(new T(std::forward<Args>(args)...));
}

// The checked cast to a derived class or a sibling interface; null stays null, and an
// object of another class gives null.
template <class To, class From>
smart_ptr<To> dynamic_pointer_cast(const smart_ptr<From>& p) noexcept {
    return smart_ptr<To>(dynamic_cast<To*>(p.get()));
}

// The interface `To` of an object, asked through `QueryInterface`.
template <class To>
smart_ptr<To> query_interface(I_Unknown* object) noexcept {
    if (object == nullptr) return nullptr;
    return smart_ptr<To>(static_cast<To*>(object->QueryInterface(To::kIID)));
}

template <class To, class From>
smart_ptr<To> query_interface(const smart_ptr<From>& object) noexcept {
    return query_interface<To>(static_cast<I_Unknown*>(const_cast<std::remove_const_t<From>*>(object.get())));
}

}  // namespace kor
