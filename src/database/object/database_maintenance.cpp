#include "database/object/database_imp.h"
#include "frame/database_not_open.h"
#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "kshared/io/file_errors.h"
#include "kshared/io/location.h"

namespace kor {

// Each pass asks the tables, the links and the volumes in turn to do their share.

void Database_imp::RequireOpen() const {
    if (!get_IsOpen()) ThrowDatabaseNotOpen(get_Name());
}

void Database_imp::Compact() {
    RequireOpen();
    Flush();
    ForEachUserTable([](const smart_ptr<I_TableEx>& table) { table->Compact(); });
    for (u32 i = 1; i <= get_LinkCount(); ++i)
        if (smart_ptr<I_Link> link = get_LinkAt(i)) link->MaintainA();
    mStorage->Compact();
}

void Database_imp::Defragment() {
    RequireOpen();
    ForEachUserTable([](const smart_ptr<I_TableEx>& table) { table->Defragment(); });
    for (u32 i = 1; i <= get_LinkCount(); ++i)
        if (smart_ptr<I_Link> link = get_LinkAt(i)) link->MaintainB();
    mStorage->Defragment();
}

// The system tables too: their indexes find the schema's rows.
void Database_imp::Reindex() {
    // Indexes built again in the cache of a read-only database could never be written out, and
    // its close would fail on them.
    RequireOpen();
    if (get_IsReadOnly()) throw xDBError(err::kStorageIsReadOnly);
    LoadPendingTables();
    for (const smart_ptr<I_Table>& table : mTables)
        if (table) table->Reindex();
    Flush();
}

bool Database_imp::Diagnose(I_OStream* stream, u32 verbosity) {
    if (!get_IsOpen()) {
        const smart_ptr<I_Location> location = get_Location();
        throw xOSFileError(err::kFileNotOpen, location ? location->get_LocationText() : String());
    }
    LoadPendingTables();
    DiagnoseReporter section(stream, verbosity, 1, String("Database:"));
    bool allRight = mStorage->Diagnose(stream, verbosity);
    // Whatever the last open left out is a problem until the schema reads whole again.
    for (const String& line : mUnloaded) {
        allRight = false;
        if (stream == nullptr || !section.get_IsWriting()) break;
        stream->WriteText(line.c_str(), line.length());
        stream->WriteChar('\n');
    }
    // Without a stream the first fault is the whole answer.
    auto goOn = [&] { return allRight || stream != nullptr; };
    for (u32 i = 1; i <= mTables.get_Count() && goOn(); ++i) {
        const smart_ptr<I_Table>& table = mTables.get_Item(i);
        if (table && !table->get_IsTemporary()) allRight = table->Diagnose(stream, verbosity) && allRight;
    }
    for (u32 i = 1; i <= get_LinkCount() && goOn(); ++i) {
        const smart_ptr<I_Link> link = get_LinkAt(i);
        if (link && !link->get_IsTemporary()) allRight = link->Diagnose(stream, verbosity) && allRight;
    }
    section.put_Result(allRight);
    return allRight;
}

}  // namespace kor
