#pragma once

// Marks what a shared library exports; everything else stays hidden.
#define KSHARED_API __attribute__((visibility("default")))
#define KOR_API __attribute__((visibility("default")))
