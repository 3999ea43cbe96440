/*
 * Tests a name's length first, then its first character.
 */
#include "frame/identifier.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace kor {

bool IsValidIdentifier(const UChar* name) {
    if (name == nullptr || name[0] == 0) return false;
    i32 length = 0;
    while (name[length] != 0) {
        if (++length > kMaxIdentifierLength) return false;
    }
    UChar32 first;
    i32 at = 0;
    // Joins a surrogate pair into one code point, so a letter above U+FFFF can begin a name.
    U16_NEXT(name, at, length, first);
    return first == u'_' || u_isalpha(first);
}

}  // namespace kor
