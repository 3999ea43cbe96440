/*
 * FindStoredTable asks for a table first and looks for a view only to choose the right error, so a
 * found table costs no view lookup; RefuseTableAsView covers the opposite mix-up.
 */
#include "sql/core/named_tables.h"

#include "expressions/node.h"
#include "frame/error_codes.h"
#include "kor/view.h"
#include "kshared/base/exception.h"

namespace kor::ksql {

namespace {

// `words` hold the name quoted where "%s" stands, and as a statement writes it where "%n" does.
[[noreturn]] void RefuseOtherKind(const String& name, const char* words) {
    std::string text;
    // Other percent signs are copied as they are, a last one included, since c[1] is then the
    // closing zero: for Orders, "5% of %n" gives "5% of Orders".
    for (const char* c = words; *c; ++c) {
        if (c[0] == '%' && (c[1] == 's' || c[1] == 'n')) {
            text += c[1] == 's' ? "\"" + name.toUTF8() + "\"" : name.toUTF8();
            ++c;
        } else {
            text += *c;
        }
    }
    throw xFeatureError(kor::err::kFeatureNotSupported, StringFromUTF8(text));
}

}  // namespace

smart_ptr<I_TableEx> FindStoredTable(const I_DatabaseEx& database, const String& name, const char* forView) {
    if (smart_ptr<I_TableEx> table = database.FindTable(name)) return table;
    if (database.get_View(name)) RefuseOtherKind(name, forView);
    throw xTableError(kor::err::kTableNotFound, name);
}

void RefuseTableAsView(const I_DatabaseEx& database, const String& name, const char* forTable) {
    if (database.FindTable(name)) RefuseOtherKind(name, forTable);
}

}  // namespace kor::ksql
