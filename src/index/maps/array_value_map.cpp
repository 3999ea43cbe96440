/*
 * Raises the error for reading or writing a map whose array does not exist.
 */
#include "index/maps/array_value_map.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

void SM_OnArray::ThrowNotCreated() { throw xInternalError(err::kInvalidParameter, "Value map is not created"); }

}  // namespace kor
