#pragma once

#include <type_traits>
#include <typeinfo>

namespace kor {

// `dynamic_cast<T*>(object)` for a final class T: an object is a T exactly when its own type is
// T, which one comparison of type names tells, where the cast walks the class tree and costs
// most when it fails. Null for null and for every other type, as the cast gives.
template <class T, class From>
T* ExactCast(From* object) noexcept {
    static_assert(std::is_final_v<std::remove_cv_t<T>>, "only a final class has no type below it");
    return object != nullptr && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
}

}  // namespace kor
