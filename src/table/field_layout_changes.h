#pragma once

#include <atomic>

#include "kshared/base/types.h"

namespace kor {

// How many times any table has let a field object go since the engine started: a dropped
// field, or one replaced by a change of type. Trees compiled over fields borrow them, so a
// holder of such a tree that runs it long after its check looks at its tables again, and only
// when this count has moved since it last looked.
inline std::atomic<u64> gFieldLayoutChanges{0};

inline void NoteFieldLayoutChange() noexcept { gFieldLayoutChanges.fetch_add(1, std::memory_order_relaxed); }
inline u64 get_FieldLayoutChanges() noexcept { return gFieldLayoutChanges.load(std::memory_order_relaxed); }

}  // namespace kor
