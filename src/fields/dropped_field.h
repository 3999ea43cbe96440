#pragma once

#include "kor/field.h"

namespace kor {

// A field that its table dropped while a host still holds it has no values and takes no
// settings: a search or a change through it would reach files that are gone. Its table marks it
// as it drops it, and every search and setting of it is then refused with 0x8050B in words that
// say so. A field replaced by one of another type is not marked: the table still reads it.
void MarkDropped(const I_FieldEx& field);
// Forgets the mark of a field that goes.
void ForgetDropped(const I_FieldEx& field) noexcept;
void RequireNotDropped(const I_FieldEx& field);

}  // namespace kor
