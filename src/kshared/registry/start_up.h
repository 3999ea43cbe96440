#pragma once

#include "kshared/base/api.h"

namespace kor {

// The foundation library's own start-up; the engine's start-up calls it first, with false.
// It makes the registry of databases. With `standAlone`, for a host that uses the foundation
// library without the engine, it also installs the standard value classes and the default
// file extensions, which the engine's start-up installs itself at its own points.
// It may run any number of times; databases already registered stay registered.
KSHARED_API void Init_KestrolanDlls(bool standAlone);

// The engine's version as text, such as "6.0.8".
KSHARED_API const char* GetKernelVersionString() noexcept;

}  // namespace kor
