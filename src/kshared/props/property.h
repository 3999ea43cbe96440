#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

// The kind of value a property holds. The numbers of the first three are stored.
enum PROPERTY_TYPE : u32 {
    kPropertyBoolean = 0,
    kPropertyLong = 1,
    kPropertyString = 2,
    kPropertyIUnknown = 3,
};

// A named setting handed to factories and kept with schema objects. Names match in any
// letter case.
//
// Each property answers the getters of every kind: a Boolean and a Long read each other
// (true is 1, any number but 0 is true), and the others give false, 0, an empty text or
// null. A setter of another kind works only between Boolean and Long, and otherwise throws.
class I_Property : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1601;

    virtual const String& get_Name() const = 0;
    virtual PROPERTY_TYPE get_Type() const = 0;

    virtual bool get_Boolean() const = 0;
    virtual i32 get_Long() const = 0;
    virtual String get_String() const = 0;
    virtual smart_ptr<I_Unknown> get_I_Unknown() const = 0;

    virtual void put_Boolean(bool value) = 0;
    virtual void put_Long(i32 value) = 0;
    virtual void put_String(const String& value) = 0;
    virtual void put_I_Unknown(smart_ptr<I_Unknown> value) = 0;

protected:
    ~I_Property() override = default;
};

// The name and the neutral answers of every property class.
class KSHARED_API Property : public Unknown_Imp<I_Property> {
public:
    // Thrown by a setter of the wrong kind; the texts are the operation and the name.
    static constexpr u32 kErrWrongKind = 0x99513;

    explicit Property(String name) : mName(std::move(name)) {}

    const String& get_Name() const override { return mName; }
    // Whether `name` is this property's name, in any letter case.
    bool HasName(const String& name) const { return mName.caseCompare(name) == 0; }

    bool get_Boolean() const override { return false; }
    i32 get_Long() const override { return 0; }
    String get_String() const override { return String(); }
    smart_ptr<I_Unknown> get_I_Unknown() const override { return nullptr; }

    void put_Boolean(bool value) override;
    void put_Long(i32 value) override;
    void put_String(const String& value) override;
    void put_I_Unknown(smart_ptr<I_Unknown> value) override;

protected:
    ~Property() override = default;
    [[noreturn]] void ThrowWrongKind(const char* operation) const;

private:
    String mName;
};

class KSHARED_API PropertyBoolean : public Property {
public:
    PropertyBoolean(String name, bool value) : Property(std::move(name)), mValue(value) {}

    PROPERTY_TYPE get_Type() const override { return kPropertyBoolean; }
    bool get_Boolean() const override { return mValue; }
    i32 get_Long() const override { return mValue ? 1 : 0; }
    void put_Boolean(bool value) override { mValue = value; }
    void put_Long(i32 value) override { mValue = value != 0; }

private:
    bool mValue;
};

// A 32-bit number; unsigned settings keep their bits.
class KSHARED_API PropertyLong : public Property {
public:
    PropertyLong(String name, i32 value) : Property(std::move(name)), mValue(value) {}

    PROPERTY_TYPE get_Type() const override { return kPropertyLong; }
    bool get_Boolean() const override { return mValue != 0; }
    i32 get_Long() const override { return mValue; }
    void put_Boolean(bool value) override { mValue = value ? 1 : 0; }
    void put_Long(i32 value) override { mValue = value; }

private:
    i32 mValue;
};

class KSHARED_API PropertyString : public Property {
public:
    PropertyString(String name, String value) : Property(std::move(name)), mValue(std::move(value)) {}

    PROPERTY_TYPE get_Type() const override { return kPropertyString; }
    String get_String() const override { return mValue; }
    void put_String(const String& value) override { mValue = value; }

private:
    String mValue;
};

// Holds a counted object: a table, a field, an array of fields, an expression. Callers
// cast it to the interface they expect.
class KSHARED_API PropertyIUnknown : public Property {
public:
    PropertyIUnknown(String name, smart_ptr<I_Unknown> value) : Property(std::move(name)), mValue(std::move(value)) {}

    PROPERTY_TYPE get_Type() const override { return kPropertyIUnknown; }
    smart_ptr<I_Unknown> get_I_Unknown() const override { return mValue; }
    void put_I_Unknown(smart_ptr<I_Unknown> value) override { mValue = std::move(value); }

private:
    smart_ptr<I_Unknown> mValue;
};

}  // namespace kor
