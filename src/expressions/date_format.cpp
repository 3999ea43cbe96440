/*
 * Finds the date-time format through an environment's database, answering null when either link is
 * absent.
 */
#include "expressions/date_format.h"

#include "expressions/environment/environment.h"
#include "kor/database.h"

namespace kor {

const DTFormat* EnvironmentDTFormat(Environment* environment) {
    if (environment == nullptr || environment->database == nullptr) return nullptr;
    return environment->database->get_DTFormat();
}

}  // namespace kor
