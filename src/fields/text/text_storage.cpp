/*
 * Sets up the index through FldStorage first, then attaches the field's text source.
 */
#include "fields/text/text_storage.h"

#include "fields/fld_string.h"

namespace kor {

void TextStorage::InitIndex(bool create) {
    FldStorage::InitIndex(create);
    AttachTextSource(mIndex.get(), mField);
}

}  // namespace kor
