#include "expressions/date_format.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

// Statements hand their database to expressions through the environment, which this build
// does not have yet: a node is bound to a format only when one is given to it.
const DTFormat* EnvironmentDTFormat(Environment* environment) {
    if (environment == nullptr) return nullptr;
    throw xFeatureError(err::kFeatureNotSupported, String("Environment"));
}

}  // namespace kor
