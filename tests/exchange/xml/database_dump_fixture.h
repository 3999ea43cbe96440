/*
 * Makes disk databases in a storage place, dumps them to XML files there, loads the files back and
 * flattens a database to lines of text. A usual run goes Database, DumpOf, Load into a database
 * made closed, then Reading on both sides. Reading takes records from RecordText and names records
 * through TagOf, so a table that is pointed at or linked needs a field named "tag". Databases made
 * here are remembered in one list, which the destructor walks to close those still open. User
 * variables live outside the databases and are reset around each test.
 */
#pragma once

// SQL databases on disk for whole-database XML dumps: a source filled through the kernel's
// interfaces and SQL, targets that are loaded from its dump, and a reading of a database that
// leaves out what a load may change (RecIDs, link and field IDs), so that a source and a loaded
// copy compare line by line.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/storage/storage_place.h"
#include "expressions/environment/environment.h"
#include "expressions/variables/user_variables.h"
#include "kor/blob.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/sets/array_set.h"
#include "kshared/values/value.h"
#include "sql/expressions/sql_compilers.h"
#include "support/code_of.h"
#include "support/schema_builders.h"

namespace kor::test {

// One SQL database with both of its faces.
struct SqlDb {
    // Both pointers lead to one database, as Database() queries `db` from `sql`. A copy of the
    // struct is therefore another handle, not another database.
    smart_ptr<ksql::I_SqlDatabase> sql;
    smart_ptr<I_DatabaseEx> db;

    // One call may carry several statements separated by semicolons. It is const because only the
    // database changes, not the handle.
    void Run(const std::string& text) const { sql->SqlExecute(String(text.c_str())); }
    smart_ptr<I_TableEx> Table(const char* name) const { return db->FindTable(String(name)); }
};

class XmlDatabaseTest : public testing::Test {
protected:
    XmlDatabaseTest() {
        ksql::InstallSqlCompilers();  // identity fields are calculated from their record's id
        SetUserVariables(nullptr);
    }
    // Members of a derived fixture are already destroyed here; the copies in mMade still hold
    // their databases, so they can be closed.
    ~XmlDatabaseTest() override {
        // The list also holds targets that were never loaded and handles that Reopened() has
        // closed, hence the check.
        for (const SqlDb& each : mMade)
            if (each.db->get_IsOpen()) each.db->Close();
        SetUserVariables(nullptr);
    }

    // A new database at `name`, created when asked; a target stays closed and without a
    // location, as a load finds it.
    SqlDb Database(const char* name, bool create) {
        SqlDb made;
        made.sql = ksql::CreateSqlDatabase(kStorageDisk);
        made.db = query_interface<I_DatabaseEx>(made.sql.get());
        if (create) {
            made.db->put_Location(place.Location(name));
            made.db->Create();
        }
        // A closed target is listed too, since a later load opens it, even one that fails halfway.
        mMade.push_back(made);
        return made;
    }
    // Opens the files through a new database object, so what is read next comes from disk and not
    // from the old object's memory. `name` must be the one the database was created or loaded
    // under. The handle passed in stays closed; callers assign the result over it.
    SqlDb Reopened(SqlDb& database, const char* name) {
        database.db->Close();
        SqlDb again = Database(name, false);
        again.db->put_Location(place.Location(name));
        again.db->Open();
        return again;
    }

    // Line ends are fixed to LF so that tests can search the file for exact text. Whoever passes
    // another encoding must give the same one to Load().
    void DumpOf(const SqlDb& source, const char* file, EDumpData data = kDumpStructureAndRecords, bool formatted = true,
                const char* encoding = "UTF-8") {
        source.db->Dump(place.Location(file), kDumpXml, data, formatted, kLineEndLf, encoding);
    }
    // `name` places a target that is still closed. For one that is already open, tests pass the
    // name it was loaded under, and the records are appended.
    void Load(const SqlDb& target, const char* file, const char* name, const char* encoding = "UTF-8") {
        target.db->LoadDump(place.Location(file), place.Location(name), kDumpXml, encoding);
    }

    // Binary mode keeps line ends and UTF-16 bytes as written. A file that cannot be opened reads
    // as an empty string.
    std::string Bytes(const char* file) const {
        std::ifstream in(place / file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void Write(const char* file, const std::string& bytes) const {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a load can read it.
        std::ofstream(place / file, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A variable that is missing or NULL gives -999, so a test should not store that number
    // itself.
    static i64 Variable(const char* name) {
        Environment env(nullptr, nullptr);
        const smart_ptr<I_ENode> node = GetUserVariable(&env, String(name), false);
        return !node || node->IsNull() ? -999 : node->get_LLong(0);
    }

    // ---- reading

    // The value of every field of record `rec` as text: NULL as "-", an ObjectPtr as the tag
    // of the record it names, BLOB and Picture data as their bytes.
    static std::string RecordText(const smart_ptr<I_TableEx>& table, RecID rec) {
        // Moves the table's current record to `rec`, which must exist, and leaves it there. In
        // ShopDump order 2 holds tag 100, buyer 5 and code 51, and reads "100 | ->50 | 51", as
        // person 5 has the tag 50.
        table->put_RecID(rec);
        std::string line;
        for (u16 p = 1; p <= table->get_FieldCount(); ++p) {
            const smart_ptr<I_FieldEx> field = table->get_FieldEx(p);
            line += p == 1 ? "" : " | ";
            const smart_ptr<I_Value> value = field->get_Value();
            // Comes before the NULL test because a blob's absence is told by its first segment,
            // not by its value. Data without bytes but with a segment would read "[]", which
            // differs from "-".
            if (field->get_Type() == kTypeBLOB || field->get_Type() == kTypePicture) {
                const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(field);
                std::string bytes(blob->get_DataSize(), '\0');
                if (!bytes.empty()) blob->ReadData(bytes.data(), u32(bytes.size()));
                line += blob->get_FirstSegment() == 0 ? "-" : "[" + bytes + "]";
            } else if (value->get_IsNull()) {
                line += "-";
            } else if (field->get_Type() == kTypeObjectPtr) {
                // A NULL pointer was caught above as "-"; one that names no existing record reads
                // "->none".
                const smart_ptr<I_Table> target = query_interface<I_FldObjectPtr>(field)->get_Target();
                line += "->" + TagOf(target, value->get_ULong());
            } else if (field->get_AutoInc()) {
                line += "#";  // the record's RecID, which a load renumbers
            } else if (const smart_ptr<I_Table> keys = IdentityKeyTable(table, field)) {
                line += "->" + TagOf(keys, value->get_ULong());
            } else {
                line += value->get_String().toUTF8();
            }
        }
        return line;
    }
    // The key table of the link on values from `field` onto an identity field, whose values
    // are RecIDs of that table; null for any other field.
    static smart_ptr<I_Table> IdentityKeyTable(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field) {
        for (u16 i = 1; i <= table->get_LinkCount(); ++i) {
            const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(table->get_Link(i));
            // The cast brings both sides to the same interface, so the addresses compare. Only the
            // first field pair of a link is looked at. Notes.person qualifies through Persons.pid;
            // Orders.code does not, as Persons.code is no identity field, and stays a plain
            // number.
            if (values && values->get_PtrField(1).get() == static_cast<I_Field*>(field.get()) &&
                values->get_KeyField(1)->get_AutoInc())
                return values->get_KeyField(1)->get_Table();
        }
        return nullptr;
    }
    static std::string TagOf(const smart_ptr<I_Table>& table, RecID rec) {
        if (!table || rec == 0 || !table->IsRecordExists(rec)) return "none";
        const smart_ptr<I_FieldEx> tag = query_interface<I_FieldEx>(table->get_Field(String("tag")));
        // Reading into a clone leaves the field's own value alone, which matters when a table
        // refers to itself and RecordText is still in the middle of its current record.
        const smart_ptr<I_Value> value = tag->get_Value()->Clone(false);
        tag->ReadRecValue(rec, value);
        return value->get_String().toUTF8();
    }

    // Everything a load carries over, one line per fact, without RecIDs.
    static std::vector<std::string> Reading(const SqlDb& database) {
        I_DatabaseEx& db = *database.db;
        std::vector<std::string> lines;
        // Separators are printed as character codes: '.' gives 46.
        lines.push_back("settings " + std::to_string(u32(db.get_DateFormat())) + " " +
                        std::to_string(db.get_DateSep()) + " " + std::to_string(db.get_TimeSep()) + " " +
                        std::to_string(u32(db.get_Mode())));
        // Tables keep their index order, so a load must also restore that order for two readings
        // to match.
        for (u32 i = 1; i <= db.get_TableCount(); ++i) {
            const smart_ptr<I_TableEx> table = db.get_UserTableAt(i);
            std::string fields = "table " + table->get_Name().toUTF8() + ":";
            for (u16 p = 1; p <= table->get_FieldCount(); ++p) {
                const smart_ptr<I_Field> field = table->get_Field(p);
                // "tag/8n" means type number 8 and nullable; a unique field gets a "u" before the
                // "n".
                fields += " " + field->get_Name().toUTF8() + "/" + std::to_string(field->get_Type()) +
                          (field->get_Unique() ? "u" : "") + (field->get_Nullable() ? "n" : "");
            }
            lines.push_back(fields);
            // The physical count includes deleted records, so it bounds the RecIDs. Persons 1, 3
            // and 5 give the same three lines as a copy where they became 1, 2 and 3.
            for (RecID rec = 1; rec <= table->get_PhysicalRecordCount(); ++rec)
                if (table->IsRecordExists(rec)) lines.push_back("  " + RecordText(table, rec));
        }
        // Links in name order: an ObjectPtr field's link joins the list with its field.
        std::vector<std::string> links;
        for (u32 i = 1; i <= db.get_LinkCount(); ++i) {
            const smart_ptr<I_Link> link = db.get_LinkAt(i);
            const smart_ptr<I_Table> owner = link->get_LinkOwner();
            std::string line = "link " + link->get_Name().toUTF8() + " kind " + std::to_string(link->get_LinkType()) +
                               " rules " + std::to_string(link->get_OnDelete()) + "/" +
                               std::to_string(link->get_OnUpdate()) + " owner " +
                               (owner ? owner->get_Name().toUTF8() : "none");
            // Pairs of a binary link appear in no field, so they are listed here; other links show
            // in the record lines.
            if (link->get_LinkType() == kLinkBinary) {
                const smart_ptr<I_Table> left = link->get_Table(kLeftSide);
                const smart_ptr<I_Table> right = link->get_Table(kRightSide);
                std::vector<std::string> pairs;
                for (RecID rec = 1; rec <= left->get_PhysicalRecordCount(); ++rec)
                    if (left->IsRecordExists(rec))
                        if (const smart_ptr<ArraySet> partners = link->FindLinked(rec, left, right, false))
                            for (const RecID partner : *partners)
                                pairs.push_back(TagOf(left, rec) + "-" + TagOf(right, partner));
                // Renumbering may change the order in which partners are found, so pairs are
                // sorted as text: 2-5, 2-3 and 5-1 of "likes" become "100-30 100-50 300-10".
                std::sort(pairs.begin(), pairs.end());
                for (const std::string& pair : pairs) line += " " + pair;
            }
            links.push_back(line);
        }
        std::sort(links.begin(), links.end());
        lines.insert(lines.end(), links.begin(), links.end());
        for (u32 i = 1; i <= db.get_ViewCount(); ++i)
            lines.push_back("view " + db.get_ViewAt(i)->get_Name().toUTF8() + ": " +
                            db.get_ViewAt(i)->get_ViewText().toUTF8());
        for (u32 i = 1; i <= db.get_StoredProcedureCount(); ++i)
            lines.push_back("procedure " + db.get_StoredProcedureAt(i)->get_Name().toUTF8() + ": " +
                            db.get_StoredProcedureAt(i)->get_ProcText().toUTF8());
        for (u32 i = 1; i <= db.get_TriggerCount(); ++i) {
            const smart_ptr<I_Trigger> trigger = db.get_TriggerAt(i);
            lines.push_back("trigger " + trigger->get_Name().toUTF8() + " on " +
                            std::to_string(trigger->get_TriggeringObjectType()) + " " +
                            std::to_string(trigger->get_TriggeredTime()) + "/" +
                            std::to_string(trigger->get_TriggeredEvents()) + ": " + trigger->get_Text().toUTF8());
        }
        return lines;
    }

    // A load gives fields temporary partners while records come in. Tests expect false afterwards,
    // whether the load succeeded or failed.
    static bool HasTmpField(const SqlDb& database) {
        for (u32 i = 1; i <= database.db->get_TableCount(); ++i) {
            const smart_ptr<I_TableEx> table = database.db->get_UserTableAt(i);
            for (u16 p = 1; p <= table->get_FieldCount(); ++p) {
                const smart_ptr<I_FieldEx> field = table->get_FieldEx(p);
                if (field->get_TempVolume() || field->get_TmpPartner().get_IsSet()) return true;
            }
        }
        return false;
    }

    // Declared before mMade and so destroyed after it: the database handles go before the place
    // that holds their files.
    StoragePlace place;

private:
    std::vector<SqlDb> mMade;
};

}  // namespace kor::test
