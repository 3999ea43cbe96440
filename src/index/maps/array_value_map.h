#pragma once

#include <memory>

#include "index/maps/value_map.h"

namespace kor {

// A map whose values live in a zero-filled array in memory, made by `Create` and freed by
// `ThrowOut` or with the map.
class SM_OnArray : public SM_Imp {
public:
    bool get_IsOpen() const override { return get_Exists(); }
    bool get_IsReadOnly() const override { return false; }
    u64 get_Size() const override { return u64{get_ValueWidth()} * get_Count(); }
    void Open() override {}
    void Close() override {}
    void Flush() override {}

protected:
    using SM_Imp::SM_Imp;

    // Throws when the array was not made.
    [[noreturn]] static void ThrowNotCreated();
};

// `T` is the unsigned type of the width.
template <class T>
class SM_OnArray_T : public SM_OnArray {
public:
    explicit SM_OnArray_T(I_Field* field, u32 count, bool copyOff = false) noexcept
        : SM_OnArray(field, count, sizeof(T), copyOff) {}

    bool get_Exists() const override { return mValues != nullptr; }
    void Create() override { mValues.reset(new T[get_Count() == 0 ? 1 : get_Count()]()); }
    void ThrowOut() override { mValues.reset(); }

    u32 get_Value(RecID rec) override {
        CheckRecID(rec);
        if (!mValues) ThrowNotCreated();
        return mValues[rec - 1];
    }
    void put_Value(RecID rec, u32 value) override {
        CheckRecID(rec);
        CheckFits(value);
        if (!mValues) ThrowNotCreated();
        mValues[rec - 1] = static_cast<T>(value);
    }

private:
    std::unique_ptr<T[]> mValues;
};

using SM_OnArray_1 = SM_OnArray_T<u8>;
using SM_OnArray_2 = SM_OnArray_T<u16>;
using SM_OnArray_4 = SM_OnArray_T<u32>;

}  // namespace kor
