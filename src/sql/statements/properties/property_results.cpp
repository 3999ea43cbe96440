#include "sql/statements/properties/property_results.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor::ksql {

smart_ptr<I_Cursor> MakePropertyCursor(SqlEnvironment&, std::vector<ValueRow>) {
    throw xFeatureError(err::kFeatureNotSupported, String("CursorOnValues"));
}

}  // namespace kor::ksql
