/*
 * Builds a base name from a constraint or a pointer field and hands it to MakeFree, which tries
 * candidates until IsFree accepts one. Nothing is reserved: the name is free only at the time of
 * the call, so the caller has to add its constraint before asking for another name.
 */
#include "constraints/constraint_names.h"

#include <array>

#include "frame/error_codes.h"
#include "frame/names/name_checks.h"
#include "kor/database.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

// Indexed by EConstraintKind, so the order must follow the enumeration's values. The array's size
// is also the limit that MakeUniqueConstraintName checks a kind against.
constexpr std::array<const char*, 5> kPrefixes = {"PK_", "U_", "CK_", "FK_", "I_"};

[[noreturn]] void ThrowBadArgument(const char* argument) {
    throw xMethodError(err::kWrongArgumentKind, "MakeUniqueConstraintName", argument);
}

// A null database limits the test to the table's own constraints.
bool IsFree(const I_Constrainable& constraints, const I_Database* database, const String& name) {
    if (constraints.get_Constraint(name)) return false;
    return !database || !IsTableOrLinkName(*database, name);
}

// Ends: the candidates grow longer and the names in use are finitely many.
String MakeFree(I_Table& table, const String& base, bool amongTablesAndLinks) {
    const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(&table);
    if (!constraints) ThrowBadArgument("inConstrainable");
    const smart_ptr<I_Database> database = amongTablesAndLinks ? table.get_Database() : nullptr;
    String name = base;
    for (i32 k = 1; !IsFree(*constraints, database.get(), name); ++k) {
        // Starting again from the base keeps the numbers from piling up: if PK_T_A and PK_T_A1 are
        // taken, the next try is PK_T_A2, not PK_T_A12.
        name = base;
        name.addInt(k);
    }
    return name;
}

}  // namespace

String MakeUniqueConstraintName(I_Unknown* constrainable, const I_Constraint* constraint) {
    smart_ptr<I_Table> table(dynamic_cast<I_TableEx*>(constrainable));
    // A field stands for the table it belongs to; a field without a table is refused below.
    if (!table)
        if (auto* field = dynamic_cast<I_FieldEx*>(constrainable)) table = field->get_Table();
    if (!table) ThrowBadArgument("inConstrainable");
    if (!constraint || constraint->get_Kind() >= kPrefixes.size()) ThrowBadArgument("inConstraint");

    const EConstraintKind kind = constraint->get_Kind();
    String base(kPrefixes[kind]);
    base += table->get_Name();
    if (const u16 count = constraint->get_FieldCount(); count > 0) {
        for (u16 i = 1; i <= count; ++i) {
            const smart_ptr<I_Field> field = constraint->get_Field(i);
            if (!field || !constraint->RefersToField(field)) continue;
            base += "_";
            base += field->get_Name();
        }
    } else {
        // A constraint without fields on table T with fields A and B gets a base such as CK_T_A_B.
        for (u16 i = 1, n = table->get_FieldCount(); i <= n; ++i) {
            const smart_ptr<I_Field> field = table->get_Field(i);
            if (!field) continue;
            base += "_";
            base += field->get_Name();
        }
    }
    return MakeFree(*table, base, kind == kConstraintForeignKey);
}

String MakeUniqueForeignKeyName(I_Table& table, const I_Field& pointerField) {
    String base(kPrefixes[kConstraintForeignKey]);
    base += table.get_Name();
    base += "_";
    base += pointerField.get_Name();
    return MakeFree(table, base, true);
}

}  // namespace kor
