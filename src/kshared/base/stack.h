#pragma once

#include <cassert>

#include "kshared/base/arrays.h"

namespace kor {

// A counted last-in, first-out stack over `Array`: room for 10 items, then doubling. A
// stack of pointers only borrows them.
template <class T>
class Stack : public Unknown_Imp<I_Unknown>, public Array<T> {
public:
    Stack() = default;
    explicit Stack(u32 room) : Array<T>(room) {}

    void Push(T item) { this->AddItem(std::move(item)); }
    // The stack must not be empty.
    T Pop() {
        assert(!this->get_IsEmpty());
        T item = std::move(this->items().back());
        this->items().pop_back();
        return item;
    }
    const T& Top() const {
        assert(!this->get_IsEmpty());
        return this->items().back();
    }
    T& Top() {
        assert(!this->get_IsEmpty());
        return this->items().back();
    }
};

}  // namespace kor
