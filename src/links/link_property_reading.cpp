/*
 * Turns loosely typed property entries into the enums and interfaces a link is built from: numbers
 * pass a range check, objects a dynamic_cast that yields null on a mismatch.
 */
#include "links/link_property_reading.h"

namespace kor {

namespace {

// A stored rule number, or RESTRICT when there is none that means a rule.
u32 ReadRule(const smart_ptr<I_Property>& property) {
    if (!property) return kOnDeletionRestrict;
    const i32 value = property->get_Long();
    // The signed test comes before the cast, so -1 reads as RESTRICT and not as a huge unsigned
    // number.
    return value >= 1 && value <= 4 ? static_cast<u32>(value) : kOnDeletionRestrict;
}

}  // namespace

EOnDeletion ReadOnDeletion(const smart_ptr<I_Property>& property) {
    return static_cast<EOnDeletion>(ReadRule(property));
}

EOnUpdate ReadOnUpdate(const smart_ptr<I_Property>& property) { return static_cast<EOnUpdate>(ReadRule(property)); }

ELinkCardinality ReadSideType(const smart_ptr<I_Property>& property) {
    if (!property) return kManyRecords;
    // Just the low 16 bits count: 65537 is cut to 1.
    const u16 value = static_cast<u16>(property->get_Long());
    return value == kOneRecord ? kOneRecord : kManyRecords;
}

smart_ptr<I_Field> CastToField(const smart_ptr<I_Unknown>& object) {
    return smart_ptr<I_Field>(dynamic_cast<I_Field*>(object.get()));
}

smart_ptr<I_Table> CastToTable(const smart_ptr<I_Unknown>& object) {
    return smart_ptr<I_Table>(dynamic_cast<I_Table*>(object.get()));
}

smart_ptr<FieldList> CastToArrayOfFields(const smart_ptr<I_Unknown>& object) {
    return smart_ptr<FieldList>(dynamic_cast<FieldList*>(object.get()));
}

}  // namespace kor
