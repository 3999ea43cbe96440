#include "frame/version.h"

namespace kor {

u16 GetCurrentVersion() noexcept { return kCurrentFormatVersion; }

}  // namespace kor
