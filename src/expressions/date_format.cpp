#include "expressions/date_format.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/values/date_time.h"

namespace kor {

const DTFormat& DefaultDTFormat() noexcept {
    static const DTFormat format = [] {
        DTFormat made;
        GetCurrentDateTimeFormat(made);
        return made;
    }();
    return format;
}

// Statements hand their database to expressions through the environment, which this build
// does not have yet: a node is bound to a format only when one is given to it.
const DTFormat* EnvironmentDTFormat(Environment* environment) {
    if (environment == nullptr) return nullptr;
    throw xFeatureError(err::kFeatureNotSupported, String("Environment"));
}

}  // namespace kor
