#pragma once

// The engine's exception classes are part of what a host sees.
#include "kor/exceptions.h"
