#pragma once

#include "kshared/base/unknown.h"

namespace kor {

// The slot on schema objects and cursors where a host's wrapper keeps its back-reference to
// its own object, data of its own, and a finalizer that hears when the engine object ends.
// The engine never looks inside.
class I_ForeignPlugin : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 608;

    // Called once from the destructor of the object that carries the slot.
    using Finalizer = void (*)(void* wrapper, void* data);

    virtual void* get_Wrapper() const = 0;
    virtual void put_Wrapper(void* wrapper) = 0;
    virtual void* get_ExtraData() const = 0;
    virtual void put_ExtraData(void* data) = 0;
    virtual Finalizer get_Finalizer() const = 0;
    virtual void put_Finalizer(Finalizer finalizer) = 0;
};

// The slot as a part of an engine object.
class ForeignPlugin_imp : public virtual I_ForeignPlugin {
public:
    void* get_Wrapper() const override { return mWrapper; }
    void put_Wrapper(void* wrapper) override { mWrapper = wrapper; }
    void* get_ExtraData() const override { return mData; }
    void put_ExtraData(void* data) override { mData = data; }
    Finalizer get_Finalizer() const override { return mFinalizer; }
    void put_Finalizer(Finalizer finalizer) override { mFinalizer = finalizer; }

protected:
    ForeignPlugin_imp() = default;
    ForeignPlugin_imp(const ForeignPlugin_imp&) = delete;
    ForeignPlugin_imp& operator=(const ForeignPlugin_imp&) = delete;
    ~ForeignPlugin_imp() override {
        if (mFinalizer) mFinalizer(mWrapper, mData);
    }

private:
    void* mWrapper = nullptr;
    void* mData = nullptr;
    Finalizer mFinalizer = nullptr;
};

// The slot as an object of its own, for a part of an engine object that has no slot.
class ForeignPlugin final : public Unknown_Over<ForeignPlugin_imp, I_ForeignPlugin> {};

}  // namespace kor
