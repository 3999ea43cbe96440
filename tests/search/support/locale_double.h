#pragma once

#include <unicode/ucol.h>

#include "text/locale/localizable_imp.h"

namespace kor::test {

// Locale settings whose collator ignores letter case and accents.
class PrimarySettings final : public Unknown_Over<Localizable_Imp, I_Localizable> {
public:
    PrimarySettings() : Unknown_Over(DefaultLocale::kNone) {
        put_LocaleName("en_US");
        put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    }
    bool get_IsByteSwapped() const override { return false; }
};

}  // namespace kor::test
