#pragma once

#include "kshared/values/dtformat.h"

namespace kor {

class Environment;

// The format that date and time nodes use until a database gives its own: that of a new
// database.
const DTFormat& DefaultDTFormat() noexcept;

// The date-time format of the database that `environment` prepares for; null without an
// environment or a database. Borrowed from the database.
const DTFormat* EnvironmentDTFormat(Environment* environment);

}  // namespace kor
