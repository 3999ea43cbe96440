#pragma once

// Everything a host program sees of the engine.

#include "kor/encryptor.h"
#include "kor/engine.h"
#include "kor/exceptions.h"
#include "kor/task.h"
#include "kor/text.h"
#include "kshared/base/error_map.h"
#include "kshared/base/exception.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/text/conversion.h"
