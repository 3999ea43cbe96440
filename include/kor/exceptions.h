#pragma once

// The engine's failure classes, one for each area of the engine, with `xException` as their
// common base. The foundation library throws them too, so a host catches one family.
#include "kshared/base/exception.h"
