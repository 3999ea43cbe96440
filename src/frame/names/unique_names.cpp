#include "frame/names/unique_names.h"

#include "frame/names/name_checks.h"

namespace kor {

namespace {

// Ends: the database has finitely many names and every candidate is longer than the last.
// Objects in memory are numbered down from -1; their names take the number without its sign,
// as those on disk, numbered up from 1, do (a "-" would make a name no statement can write).
String MakeUniqueName(const I_Database& database, const char* prefix, i32 number) {
    if (number < 0) number = static_cast<i32>(-static_cast<i64>(number));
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
