// The dumps of a database and of its tables. The plain database writes and reads XML only;
// the SQL database takes the script kind itself and hands the rest on to these.

#include <optional>
#include <string>

#include "database/dumps/date_settings_kept.h"
#include "database/dumps/dump_file.h"
#include "database/object/database_imp.h"
#include "exchange/xml/dumpable_xml_database.h"
#include "exchange/xml/dumpable_xml_table.h"
#include "exchange/xml/dumper_xml.h"
#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "text/crypto/plain_copy.h"

namespace kor {

namespace {

// Any kind but XML is refused before a file is touched or the database changes, so a kind
// this database cannot write never leaves an emptied file behind nor reports a dump it did
// not make.
void RequireXml(EDumpKind kind) {
    if (kind != kDumpXml) throw xFeatureError(err::kUnknownDumpKind, String(std::to_string(unsigned(kind)).c_str()));
}

// The table handler reads and writes through the engine's side of a table.
smart_ptr<I_TableEx> RequireTable(const smart_ptr<I_Table>& table, const char* operation) {
    smart_ptr<I_TableEx> engineTable = query_interface<I_TableEx>(table);
    if (!engineTable) throw xInternalError(err::kNullArgument, operation);
    return engineTable;
}

}  // namespace

void Database_imp::Dump(const smart_ptr<I_Location>& dump, EDumpKind kind, EDumpData data, bool formatted,
                        ELineEnd lineEnd, const char* encoding) {
    RequireXml(kind);
    Dumper_XML::CheckDataKind(data);
    RequireOpen();
    DumpFile file(dump, DumpFile::Use::kCreate);
    auto handler = make_counted<Dumpable_XML_Database>(smart_ptr<I_Database>(this));
    auto dumper = make_counted<Dumper_XML_Database>(file.get_Stream(), data, formatted, lineEnd, String(encoding));
    dumper->put_HoldsEncryptedData(HoldsEncryptedData(*this));
    dumper->DoDump(handler);
    file.Finish();
}

void Database_imp::LoadDump(const smart_ptr<I_Location>& dump, const smart_ptr<I_Location>& database, EDumpKind kind,
                            const char* encoding) {
    RequireXml(kind);
    if (!get_Location() && database) put_Location(database);
    {
        // An open database takes no description but the date settings of the dump's values,
        // and keeps its own afterwards; a closed one is built with those of the dump.
        std::optional<DateSettingsKept> kept;
        if (get_IsOpen()) kept.emplace(*this);
        DumpFile file(dump, DumpFile::Use::kOpen);
        auto handler = make_counted<Dumpable_XML_Database>(smart_ptr<I_Database>(this));
        auto dumper = make_counted<Dumper_XML_Database>(file.get_Stream(), String(encoding));
        // However the load ends, the database is left without temporary fields, with its
        // triggers awake and its foreign keys checking.
        try {
            dumper->Load(handler);
        } catch (...) {
            handler->EndLoad(true);
            throw;
        }
        handler->EndLoad(false);
        file.Finish();
    }
    Flush();
}

void Database_imp::DumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind,
                             EDumpData data, bool formatted, ELineEnd lineEnd, const char* encoding) {
    RequireXml(kind);
    Dumper_XML::CheckDataKind(data);
    auto handler = make_counted<Dumpable_XML_Table>(RequireTable(table, "Database_imp::DumpTable"));
    RequireOpen();
    DumpFile file(dump, DumpFile::Use::kCreate);
    auto dumper = make_counted<Dumper_XML_Table>(file.get_Stream(), data, formatted, lineEnd, encoding);
    dumper->put_HoldsEncryptedData(HoldsEncryptedData(*table));
    dumper->DoDump(handler);
    file.Finish();
}

void Database_imp::LoadDumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind,
                                 const char* encoding) {
    RequireXml(kind);
    auto handler = make_counted<Dumpable_XML_Table>(RequireTable(table, "Database_imp::LoadDumpTable"));
    // The dump's root sets the date settings its values were written in.
    const DateSettingsKept kept(*this);
    DumpFile file(dump, DumpFile::Use::kOpen);
    auto dumper = make_counted<Dumper_XML_Table>(file.get_Stream(), encoding);
    dumper->Load(handler);
    file.Finish();
}

}  // namespace kor
