/*
 * Gives the fuzz targets their common steps: starting the engine confined, a small database to
 * work on, running a text, reading rows and diagnosing. StartEngine comes first and once,
 * ForgetProcessState after each input. ReadAllRows and RunSql both go through ReadRow, one walking
 * a table, the other a cursor. Only RunSql catches xException; from the other helpers it reaches
 * the caller, which decides whether it is allowed.
 */
#include "support/fuzz_engine.h"

#include <vector>

#include "expressions/variables/user_variables.h"
#include "kshared/io/file_ram.h"
#include "kshared/io/text_stream.h"
#include "support/sandbox.h"

namespace kor::fuzz {

namespace {

// A small main cache: the databases are small, and a run makes many.
constexpr u32 kCacheSize = 4u << 20;

}  // namespace

std::string StartEngine(int argc, char** argv) {
    // Confinement comes before the engine starts, so that TMPDIR already points into the scratch
    // folder when the engine first runs.
    std::string scratch = ConfineWrites(argc, argv);
    KestrolanInit(kCacheSize);
    return scratch;
}

// These settings outlive a database. Left changed, they would make the next input's result depend
// on the one before, and a failure could not be repeated from its input alone.
void ForgetProcessState() {
    SetUserVariables(nullptr);
    gWarningsMode = kWarningsOff;
    gOnChangeTypeZeroedObjectPtr = true;
}

// Order matters: dept must exist before emp refers to it, and the boss values and LINK RECORD
// numbers count the inserts (ann 1, bob 2, cy 3). The damaged-file target builds its file from
// this text, so a change here also changes what its kept inputs hit.
const char* const kSmallDatabaseSql =
    "CREATE TABLE dept (id LONG PRIMARY KEY, title VARCHAR(20) INDEXED, budget DOUBLE);"
    "CREATE TABLE emp (name VARCHAR(30), dept LONG REFERENCES dept (id) ON DELETE SET NULL,"
    " boss OBJECTPTR REFERENCES emp, born DATE, pay LONG CHECK (pay >= 0), note TEXT, photo BLOB,"
    " code FIXEDBINARY(4), yearly LONG METHOD ('pay * 12'));"
    "CREATE INDEX emp_pay ON emp (pay);"
    "CREATE UNIQUE INDEX emp_name ON emp (name);"
    "CREATE TABLE task (label VARCHAR(40) WORDS, done BOOLEAN, due DATETIME, weight FLOAT, tiny BYTE);"
    "CREATE BINARY LINK assigned ON TABLES (emp, task) AS MANY TO MANY;"
    "CREATE VIEW busy AS SELECT emp.name, task.label FROM emp JOIN task ON assigned;"
    "CREATE TRIGGER keep_done BEFORE UPDATE ON task FOR EACH ROW BEGIN SET NEW.done = TRUE; END;"
    "CREATE PROCEDURE raise_all(IN amount LONG) BEGIN UPDATE emp SET pay = pay + amount; END;"
    "INSERT INTO dept VALUES (1, 'sales', 1000.5);"
    "INSERT INTO dept VALUES (2, 'tools', NULL);"
    "INSERT INTO dept VALUES (3, 'Ärger', -2.25);"
    "INSERT INTO emp (name, dept, boss, born, pay, note, code) VALUES"
    " ('ann', 1, NULL, DATE '1980-02-29', 100, 'first', 'ab');"
    "INSERT INTO emp (name, dept, boss, born, pay) VALUES ('bob', 2, 1, NULL, 50);"
    "INSERT INTO emp (name, dept, boss, born, pay, note) VALUES"
    " ('cy', NULL, 2, DATE '2001-12-31', 0, 'a longer note about cy');"
    "INSERT INTO emp (name, dept, pay) VALUES ('dee', 3, 7);"
    "INSERT INTO task VALUES ('write the report', TRUE, NULL, 1.5, 1);"
    "INSERT INTO task VALUES ('mend the roof', FALSE, TIMESTAMP '2024-05-06 07:08:09', NULL, 255);"
    "INSERT INTO task VALUES ('sweep', NULL, NULL, -0.0, NULL);"
    "LINK RECORD (1) OF emp WITH RECORDS (1, 2) OF task USING assigned;"
    "LINK RECORD (3) OF emp WITH RECORDS (2, 3) OF task USING assigned;"
    "DELETE FROM emp WHERE name = 'dee';";

namespace {

// Every column of the current row, as text.
void ReadRow(I_Table& table, std::vector<UChar>& text) {
    const u16 columns = table.get_FieldCount();
    for (u16 i = 1; i <= columns; ++i) {
        const smart_ptr<I_Value> value = table.get_Field(i)->get_Value();
        if (!value || value->get_IsNull()) continue;
        // One place more than the length, for the terminator: "ann" takes 4. The buffer is the
        // caller's, so its memory serves row after row.
        text.resize(value->get_StringLength() + 1);
        value->get_String(text.data(), static_cast<i32>(text.size()));
    }
}

}  // namespace

void ReadAllRows(I_Table& table) {
    std::vector<UChar> text;
    for (bool more = table.FirstRecord(); more; more = table.NextRecord()) ReadRow(table, text);
}

void RunSql(ksql::I_SqlDatabase& database, const String& text) {
    try {
        // A null cursor means there are no rows to read. The rows are read inside the try, so a
        // failure while fetching counts as an answer too.
        if (const smart_ptr<ksql::I_Cursor> cursor = database.SqlSelect(text)) {
            std::vector<UChar> row;
            for (bool more = cursor->First(); more; more = cursor->Next()) ReadRow(*cursor, row);
        }
    } catch (const xException&) {
        // A refused text: the answer the engine gives to what it does not take.
    }
}

bool Diagnose(I_Database& database, std::string* report) {
    const smart_ptr<File_RAM> file = make_counted<File_RAM>();
    file->Create();
    bool sound;
    {
        const smart_ptr<I_TextStream> stream = CreateTextStream(file.get());
        sound = database.Diagnose(stream.get(), 4);
        // Whatever the stream still buffers must reach the file before its length is taken below,
        // or the report would be cut short.
        stream->Flush();
    }
    if (report != nullptr) {
        report->assign(static_cast<size_t>(file->get_Length()), '\0');
        file->Read(report->data(), 0, static_cast<u32>(report->size()));
    }
    return sound;
}

}  // namespace kor::fuzz
