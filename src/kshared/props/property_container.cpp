/*
 * Keeps properties in a vector in which Add leaves at most one entry per name. Lookups by name go
 * through Find, a linear scan that ignores letter case.
 */
#include "kshared/props/property_container.h"

#include "kshared/base/exception.h"

namespace kor {

size_t PropertyContainer::Find(const String& name) const {
    for (size_t i = 0; i < mProperties.size(); ++i)
        if (mProperties[i]->get_Name().caseCompare(name) == 0) return i;
    return mProperties.size();
}

PropertyContainer::~PropertyContainer() = default;

smart_ptr<I_Property> PropertyContainer::get_Property(u32 position) const {
    // Position 0 must be caught first, as position - 1 would wrap around.
    if (position == 0 || position > mProperties.size()) return nullptr;
    return mProperties[position - 1];
}

smart_ptr<I_Property> PropertyContainer::get_Property(const String& name) const {
    const size_t i = Find(name);
    return i < mProperties.size() ? mProperties[i] : nullptr;
}

void PropertyContainer::Add(smart_ptr<I_Property> property) {
    if (!property) throw xInternalError(kErrNoProperty, "PropertyContainer::Add");
    const size_t i = Find(property->get_Name());
    if (i < mProperties.size()) {
        // Replacing in place keeps the positions of all properties: adding "scale" over "Scale" at
        // position 2 leaves it at 2.
        mProperties[i] = std::move(property);
    } else {
        mProperties.push_back(std::move(property));
    }
}

void PropertyContainer::Remove(const String& name) {
    const size_t i = Find(name);
    if (i < mProperties.size()) mProperties.erase(mProperties.begin() + i);
}

}  // namespace kor
