#pragma once

// Everything a host program sees of the engine.

#include "kor/constraint.h"
#include "kor/database.h"
#include "kor/dump.h"
#include "kor/engine.h"
#include "kor/exceptions.h"
#include "kor/field.h"
#include "kor/goods.h"
#include "kor/link.h"
#include "kor/method.h"
#include "kor/storages.h"
#include "kor/stored_procedure.h"
#include "kor/table.h"
#include "kor/task.h"
#include "kor/trigger.h"
#include "kor/view.h"
#include "kshared/base/error_map.h"
#include "kshared/base/exception.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
