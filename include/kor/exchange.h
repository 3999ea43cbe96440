#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"

// Delimited text: the host's own entry point. Tables and cursors export and import through
// their `Export` and `Import`.
namespace kor {

class I_Location;
class I_PropertyContainer;

// Counts the columns of the first line of the text file at `location`, read with the options
// of an import ("FieldDelimiter", "RecordDelimiter", "Encoding"); null options mean the
// defaults. Kind 0 is delimited text; any other kind throws `xFeatureError` 0x0A501. The count
// goes to `columnCount` unless that is null.
KOR_API void ImportAnalyse(u32 kind, const smart_ptr<I_Location>& location,
                           const smart_ptr<const I_PropertyContainer>& options, u32* columnCount);

}  // namespace kor
