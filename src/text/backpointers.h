#pragma once

#include "kshared/base/api.h"

namespace kor {

// Puts the engine's ICU-based strings, text routines, converters and locales behind the
// foundation library's pointers. The host calls it once before it uses strings; calling it
// again installs the same again.
KOR_API void InitBackpointers();

// The two halves of it: the text routines, and the makers of converters, locales and the
// process default settings.
void InstallUnicodeRoutines();
void InstallInternalFactories();

}  // namespace kor
