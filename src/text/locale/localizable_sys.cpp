/*
 * Builds one process-wide settings object on first request and hands out counted references to it;
 * the object deletes itself when its count reaches zero.
 */
#include "text/locale/localizable_sys.h"

#include "kshared/text/conversion.h"

namespace kor {

Localizable_Sys::Localizable_Sys() : Localizable_Imp(DefaultLocale::kOwn, ChildList::kWith) {
    OwnIOConverter(CreateConverter());
}

u32 Localizable_Sys::Release() const noexcept {
    // Kept in a local because `mRefCount` is gone after the delete.
    const u32 left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

void InstallLocalizableSys() {
    internal::pGetLocalizableSys = []() -> smart_ptr<I_Localizable> {
        static smart_ptr<Localizable_Sys> settings;
        if (!settings) settings = smart_ptr<Localizable_Sys>(new Localizable_Sys);
        return settings;
    };
}

}  // namespace kor
