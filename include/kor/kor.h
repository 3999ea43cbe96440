#pragma once

// Everything a host program sees of the engine.

#include "kor/engine.h"
#include "kor/exceptions.h"
#include "kor/task.h"
#include "kshared/base/error_map.h"
#include "kshared/base/exception.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
