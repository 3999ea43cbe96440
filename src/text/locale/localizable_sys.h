#pragma once

#include "text/locale/localizable_imp.h"

namespace kor {

// The process default locale settings, used wherever no object is at hand: ICU's default
// locale with its collator, the default converter for input and output, UTF-16 storage.
class Localizable_Sys final : public Localizable_Imp {
public:
    Localizable_Sys();

    u32 AddRef() const noexcept override { return ++mRefCount; }
    u32 Release() const noexcept override;
    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<Localizable_Sys, I_Localizable>(this, iid);
    }
    bool get_IsByteSwapped() const override { return false; }

private:
    ~Localizable_Sys() override = default;

    mutable u32 mRefCount = 0;
};

// Makes `GetLocalizableSys` answer the process default settings, made on first use.
void InstallLocalizableSys();

}  // namespace kor
