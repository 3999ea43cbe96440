#pragma once

#include <algorithm>
#include <cstddef>

#include "kshared/props/link_rules.h"
#include "kshared/props/property.h"

namespace kor {

// A name fixed at compile time, so that each named property is a class of its own.
template <size_t N>
struct PropertyName {
    constexpr PropertyName(const char (&text)[N]) { std::copy_n(text, N, value); }
    char value[N];
};

// A property of a fixed name whose value is given as `Arg`, one class for each name.
template <PropertyName kName, class Arg = i32>
class KSHARED_API NamedLong final : public PropertyLong {
public:
    static constexpr const char* kPropertyName = kName.value;
    explicit NamedLong(Arg value) : PropertyLong(kName.value, static_cast<i32>(value)) {}
};

template <PropertyName kName, bool kDefault = false>
class KSHARED_API NamedBoolean final : public PropertyBoolean {
public:
    static constexpr const char* kPropertyName = kName.value;
    explicit NamedBoolean(bool value = kDefault) : PropertyBoolean(kName.value, value) {}
};

template <PropertyName kName>
class KSHARED_API NamedString final : public PropertyString {
public:
    static constexpr const char* kPropertyName = kName.value;
    explicit NamedString(String value) : PropertyString(kName.value, std::move(value)) {}
};

// Holds one object, or an `ArrayOfSmartPtrs` of them where a key spans several fields.
template <PropertyName kName>
class KSHARED_API NamedIUnknown final : public PropertyIUnknown {
public:
    static constexpr const char* kPropertyName = kName.value;
    explicit NamedIUnknown(smart_ptr<I_Unknown> value) : PropertyIUnknown(kName.value, std::move(value)) {}
};

// Field settings.
using Prop_MaxLen = NamedLong<"maxLen", u32>;
using Prop_SegmentSize = NamedLong<"segmentSize", u32>;
using Prop_Precision = NamedLong<"Precision", u16>;
using Prop_Scale = NamedLong<"Scale", u16>;
using Prop_ByWords = NamedBoolean<"bywords", true>;

// Index style settings.
using Prop_IgnoreLength = NamedLong<"IgnoreLength", u32>;
using Prop_IgnoreWords = NamedString<"IgnoreWords">;

// Links: the target table, the link's name and its rules.
using Prop_Target = NamedIUnknown<"Target">;
using Prop_LinkName = NamedString<"LINK_NAME">;
using Prop_OnDeletion = NamedLong<"OnDeletion", EOnDeletion>;
using Prop_OnUpdate = NamedLong<"OnUpdate", EOnUpdate>;

// Constraints over a field or an array of fields.
using Prop_PrimaryKey = NamedIUnknown<"PrimaryKey">;
using Prop_Unique = NamedIUnknown<"Unique">;
using Prop_Indexed = NamedIUnknown<"Index">;

// How a calculated field computes its value.
enum EMethodKind : u32 {
    kMethodSql = 1,  // the text of an SQL expression
};

// The definition of a calculated field, as text of some kind.
class KSHARED_API Prop_Method : public PropertyString {
public:
    Prop_Method(String name, EMethodKind kind, String text)
        : PropertyString(std::move(name), std::move(text)), mKind(kind) {}
    EMethodKind get_MethodKind() const noexcept { return mKind; }

private:
    EMethodKind mKind;
};

class KSHARED_API Prop_MethodSql final : public Prop_Method {
public:
    static constexpr const char* kPropertyName = "METHOD_TEXT";
    explicit Prop_MethodSql(String text) : Prop_Method(kPropertyName, kMethodSql, std::move(text)) {}
};

}  // namespace kor
