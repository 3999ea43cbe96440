#pragma once

#include <vector>

#include "kshared/props/property.h"

namespace kor {

// An ordered list of properties with distinct names, read by name or by 1-based position.
class I_PropertyContainer : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1602;

    virtual u32 get_Count() const = 0;
    virtual bool get_IsEmpty() const = 0;
    // Null outside 1 to the count.
    virtual smart_ptr<I_Property> get_Property(u32 position) const = 0;
    // The property of that name in any letter case, or null.
    virtual smart_ptr<I_Property> get_Property(const String& name) const = 0;

    // A property whose name is already present takes the place of the old one; otherwise
    // it goes at the end. The container shares the property, which may sit in others too.
    virtual void Add(smart_ptr<I_Property> property) = 0;
    // Removes the property of that name, when there is one.
    virtual void Remove(const String& name) = 0;
    virtual void Clear() = 0;

protected:
    ~I_PropertyContainer() override = default;
};

// The plain container. A class that is a container among other things derives from it,
// may override `Add`, `Remove` and `Clear`, and answers its further interfaces by
// overriding `QueryInterface`.
class KSHARED_API PropertyContainer : public Unknown_Imp<I_PropertyContainer> {
public:
    // Thrown when a null property is added.
    static constexpr u32 kErrNoProperty = 0x99513;

    PropertyContainer() = default;

    u32 get_Count() const override { return static_cast<u32>(mProperties.size()); }
    bool get_IsEmpty() const override { return mProperties.empty(); }
    smart_ptr<I_Property> get_Property(u32 position) const override;
    smart_ptr<I_Property> get_Property(const String& name) const override;

    void Add(smart_ptr<I_Property> property) override;
    void Remove(const String& name) override;
    void Clear() override { mProperties.clear(); }

protected:
    // Out of line, beside the class's other members: a call the compiler makes to it directly
    // from the engine must find it exported from this library.
    ~PropertyContainer() override;

private:
    // The 0-based place of the property named `name`, or the count when there is none.
    size_t Find(const String& name) const;

    std::vector<smart_ptr<I_Property>> mProperties;
};

}  // namespace kor
