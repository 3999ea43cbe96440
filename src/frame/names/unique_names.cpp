#include "frame/names/unique_names.h"

#include "frame/names/name_checks.h"

namespace kor {

namespace {

// Ends: the database has finitely many names and every candidate is longer than the last.
String MakeUniqueName(const I_Database& database, const char* prefix, i32 number) {
    String name(prefix);
    do {
        name.addInt(number);
    } while (IsTableOrLinkName(database, name));
    return name;
}

}  // namespace

String MakeUniqueAutoLinkName(const I_Database& database, i32 number) {
    return MakeUniqueName(database, "_LNK_", number);
}

String MakeUniqueLinkName(const I_Database& database, i32 number) { return MakeUniqueName(database, "Link_", number); }

String MakeUniqueTmpTableName(const I_Database& database, i32 number) {
    return MakeUniqueName(database, "tmp_table_", number);
}

String MakeUniqueTableName(const I_Database& database, i32 number) {
    return MakeUniqueName(database, "table_", number);
}

}  // namespace kor
