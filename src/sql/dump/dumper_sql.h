#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kor/constraint.h"
#include "kor/database.h"
#include "kor/dump.h"
#include "kor/sql.h"
#include "kshared/base/unknown.h"
#include "kshared/io/file.h"
#include "kshared/io/location.h"

namespace kor {
class I_FldBlob;
class I_Localizable;
}  // namespace kor

namespace kor::ksql {

class DumpTextOutput;

// Writes an SQL script that rebuilds a database, or one table, when its statements run in order
// on an SQL database: a banner, then by content mode the structure (database properties, CREATE
// TABLE and property statements), the records (INSERT statements), the other schema objects
// (links, views, stored procedures, triggers) and the link data (LINK RECORDS statements). Every
// line end the writer makes is CR LF; stored SQL texts keep their own.
//
// The text is UTF-16 little-endian, after the mark FF FE for an empty name, "UTF-16" or
// "UTF16"; every other encoding name is converted with one converter state for the whole file,
// after the mark that name has, if any. "UTF-32" is written as one mark and then UTF-32LE.
//
// A dump of one table, or of records alone, first sets the database's date format and
// separators, in which its dates and times are written; loaded as a table dump or as records
// alone, the target keeps its own afterwards.
//
// A reload numbers the records of each table from 1 in the order written, so every record id
// the script holds (ObjectPtr values, identity values, foreign-key values onto an identity
// field, LINK RECORDS ids) is written as the record's 1-based rank among its table's live
// records. Names are written in double quotes with each double quote doubled; texts in
// apostrophes through `EscapeStringU`. Binary, BLOB and Picture values are written as NULL. A
// value that no literal spells is written as an expression that gives it; one that no
// statement can write is refused with 0x0A000.
class Dumper_SQL final : public Unknown_Imp<I_Unknown> {
public:
    // A whole-database dump. A content mode of 1 writes the structure only, 3 the records only,
    // any other both.
    Dumper_SQL(const smart_ptr<I_Location>& location, const smart_ptr<I_SqlDatabase>& database, u32 contentMode,
               const String& encoding);
    // A dump of one table.
    Dumper_SQL(const smart_ptr<I_Location>& location, const smart_ptr<I_Table>& table, u32 contentMode,
               const String& encoding);

    // Writes the whole file and closes it; 0. A failure reaches the caller, and the file that
    // was begun is thrown out.
    u32 DoDump();

protected:
    ~Dumper_SQL() override;

private:
    void DumpStructure();
    void DumpDatabaseProperties();
    void DumpDateSettings();
    void DumpTableStructure(const smart_ptr<I_Table>& table);
    // `isKey`: the column carries the table's primary key.
    void DumpFieldDefinition(const smart_ptr<I_Field>& field, bool isKey);
    // The field's flags, or, for a statement that changes a column and keeps its keys and
    // indexes, only those it does not keep.
    enum class FlagsScope : u8 { kAll, kBesideKeys };
    void DumpFieldFlags(const smart_ptr<I_Field>& field, bool isKey, FlagsScope scope = FlagsScope::kAll);
    void ConstraintName(const smart_ptr<I_Constraint>& constraint, const char* prefix, const I_Field& field);
    void DumpTableProperties(const smart_ptr<I_Table>& table);
    void DumpChecks(const smart_ptr<I_Table>& table);
    void DumpFieldProperties(const smart_ptr<I_Field>& field);
    // The own settings of a table or a field, as the names list and the values list of a SET
    // PROPERTY statement; false when there is nothing to list.
    bool LocaleItems(I_Localizable& object, std::vector<const char*>& names, std::vector<String>& values) const;
    void DumpLocaleNames(const std::vector<const char*>& names);
    void DumpLocaleValues(const std::vector<String>& values);
    void DumpRecords();
    void DumpTableData(const smart_ptr<I_Table>& table);
    // Where a value stands, for a refusal: record 0 is the column's default.
    struct ValuePlace {
        String table;
        String field;
        RecID record;
    };
    void DumpValue(const smart_ptr<I_Value>& value, VALUE_TYPE type, const ValuePlace& place);
    void DumpApproximate(I_Value& value, VALUE_TYPE type, const ValuePlace& place);
    void DumpText(const String& text, const ValuePlace& place);
    // The data of a BLOB or PICTURE value of the current record.
    void DumpBlob(I_FldBlob& blob, const ValuePlace& place);
    // A value that no statement of the script writes back: 0x0A000 naming it and its place.
    [[noreturn]] void RefuseValue(const char* what, const ValuePlace& place) const;
    void DumpObjects();
    void DumpLink(const smart_ptr<I_Link>& link);
    void DumpObjectPtrLink(const smart_ptr<I_Link>& link);
    void DumpBinaryLink(const smart_ptr<I_Link>& link);
    // Throws 0x0A000 for a foreign key of several columns, before anything is written.
    void RefuseKeysOfSeveralColumns() const;
    void DumpForeignKey(const smart_ptr<I_Link>& link);
    void DumpAction(const char* clause, u32 action);
    void DumpOnDelete(u32 action);
    void DumpOnUpdate(u32 action);
    void DumpStoredText(const char* kind, const String& name, const String& text);
    void DumpLinksData();
    void DumpLinkData(const smart_ptr<I_Link>& link);
    void DumpLinkRecords(const smart_ptr<I_Link>& link);

    void Separator();
    void CommentName(const String& name);
    void Quoted(const String& name);
    void QuotedText(const String& text);

    // The 1-based rank of a live record among its table's live records; 0 for a record that is
    // not there.
    u32 RankOf(const smart_ptr<I_Table>& table, RecID rec);
    // The table a value of `field` names a record of, when it holds record ids: the target of an
    // ObjectPtr field, the field's own table for an identity field, the key table of a foreign
    // key onto an identity field. Null for any other field.
    smart_ptr<I_Table> RecordTableOf(const smart_ptr<I_Field>& field) const;

    smart_ptr<I_Location> mLocation;
    smart_ptr<I_SqlDatabase> mSqlDatabase;
    smart_ptr<I_Database> mDatabase;
    smart_ptr<I_Table> mTable;
    u32 mContentMode;
    String mEncoding;
    std::unique_ptr<DumpTextOutput> mOutput;
    std::map<const I_Table*, std::vector<u32>> mRanks;
    std::u16string mQuoted;      // reused for each quoted name
    std::vector<u8> mBlobBytes;  // reused for each BLOB value
};

}  // namespace kor::ksql
