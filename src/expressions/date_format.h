#pragma once

#include "kshared/values/value.h"

namespace kor {

class Environment;

// Date and time nodes use `DefaultDTFormat` until a database gives its own.

// The date-time format of the database that `environment` prepares for; null without an
// environment or a database. Borrowed from the database.
const DTFormat* EnvironmentDTFormat(Environment* environment);

}  // namespace kor
