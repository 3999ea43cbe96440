/*
 * Lists the names that a given standard, such as "MIME" or "IANA", has for the converters ICU
 * knows.
 */
#include <unicode/ucnv.h>
#include <unicode/uenum.h>

#include <memory>

#include "kor/text.h"

namespace kor {

smart_ptr<StringList> GetAvailableEncodings(const char* standard) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UEnumeration, decltype(&uenum_close)> names(ucnv_openAllNames(&status), &uenum_close);
    if (U_FAILURE(status) || !names) return nullptr;

    smart_ptr<StringList> list(new StringList);
    while (const char* name = uenum_next(names.get(), nullptr, &status)) {
        if (U_FAILURE(status)) break;
        // A status of its own for each name: one that the standard lacks is skipped without ending
        // the walk.
        UErrorCode nameStatus = U_ZERO_ERROR;
        const char* standardName = ucnv_getStandardName(name, standard, &nameStatus);
        if (U_SUCCESS(nameStatus) && standardName != nullptr) list->AddItem(new String(standardName));
    }
    return list;
}

}  // namespace kor
