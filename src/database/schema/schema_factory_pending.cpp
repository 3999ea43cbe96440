/*
 * Refuses to make a schema: the factory throws a feature error for whatever database it gets.
 */
#include "database/schema/schema_factory.h"
#include "frame/error_codes.h"
#include "kor/exceptions.h"

namespace kor {

smart_ptr<I_Schema> CreateSchemaOnSysTables(I_DatabaseEx*) {
    throw xFeatureError(err::kFeatureNotSupported, String("CreateSchemaOnSysTables"));
}

}  // namespace kor
