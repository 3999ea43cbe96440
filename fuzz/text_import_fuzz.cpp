// Any bytes read as delimited text, counted by ImportAnalyse and imported into a table, must
// import or end in an xException, and leave the table's records readable.
//
// The first byte picks the options of the read and the most records to import; the rest is
// the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "kor/exchange.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "scratch_folder.h"

namespace {

using namespace kor;

// Aborts instead of throwing, so that a catch around the call cannot swallow the failure.
void Require(bool condition) {
    if (!condition) std::abort();
}

// A null `field` stands for no options at all; the other members are then not read.
struct OptionSet {
    const char16_t* field;
    const char16_t* record;
    const char* encoding;
    bool header;
};

// Null options, the usual delimiters, delimiters of several characters, and encodings of
// several widths.
const OptionSet kOptionSets[] = {
    {nullptr, nullptr, nullptr, false}, {u",", u"\n", "UTF-8", true},   {u"\t", u"\r\n", "UTF-16", false},
    {u";", u"\r", "ISO-8859-1", true},  {u"||", u"<>", "UTF-8", false}, {u"\t", u"\n", "UTF-16BE", true},
    {u",", u"\r\n", "UTF-32", false},   {u"ab", u"a", "UTF-7", true},
};

// Null for the first set, so the import also runs without a container. The header property is
// added only when true; otherwise it is absent, not false.
smart_ptr<const I_PropertyContainer> Options(const OptionSet& set) {
    if (set.field == nullptr) return nullptr;
    smart_ptr<I_PropertyContainer> options = new PropertyContainer;
    options->Add(new PropertyString(String("FieldDelimiter"), String(set.field)));
    options->Add(new PropertyString(String("RecordDelimiter"), String(set.record)));
    options->Add(new PropertyString(String("Encoding"), String(set.encoding)));
    if (set.header) options->Add(new PropertyBoolean(String("HasColumnHeader"), true));
    return options;
}

struct Column {
    const char* name;
    VALUE_TYPE type;
    u32 length;
};

// Ten columns, each of a different type, so one text goes through many conversions. The limits of
// 12, 6 and 4 are short enough for small inputs to exceed.
smart_ptr<I_Table> NewTable(const smart_ptr<I_Database>& db) {
    const smart_ptr<I_Table> table =
        db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    for (const Column& column : {Column{"s", kTypeVarChar, 12}, Column{"n", kTypeLong, 0}, Column{"r", kTypeDouble, 0},
                                 Column{"f", kTypeBoolean, 0}, Column{"d", kTypeDate, 0}, Column{"w", kTypeDateTime, 0},
                                 Column{"v", kTypeVarBinary, 6}, Column{"b", kTypeBLOB, 0}, Column{"c", kTypeString, 4},
                                 Column{"x", kTypeText, 0}}) {
        smart_ptr<I_PropertyContainer> properties;
        // Stays null for a length of 0, so such a column is added without properties.
        if (column.length != 0) {
            properties = new PropertyContainer;
            properties->Add(new Prop_MaxLen(column.length));
        }
        table->AddField(String(column.name), column.type, kFieldNullable, properties);
    }
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KestrolanInit(1 << 22);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made at the first input and kept for the run; its destructor removes the folder when the
    // process ends.
    static const fuzz::ScratchFolder scratch;
    if (size == 0) return 0;
    // With eight sets this takes the low three bits, and the next two give the record limit. Byte
    // 21 picks set 5 (21 % 8: tab, newline, UTF-16BE, header) and a limit of 2 (21 >> 3 is 2).
    // Adding a set would change what kept inputs mean.
    const OptionSet& set = kOptionSets[data[0] % std::size(kOptionSets)];
    const u32 maxRecords = (data[0] >> 3) & 3;  // 0: all of them
    const smart_ptr<I_Location> text =
        smart_ptr<I_Location>(CreateDiskLocation(scratch.Write("in.txt", data + 1, size - 1)).get());
    const smart_ptr<const I_PropertyContainer> options = Options(set);

    try {
        // A marker no real count should equal: if the call returns without setting the count, the
        // check below aborts.
        u32 columns = 0xFFFFFFFF;
        ImportAnalyse(0, text, options, &columns);
        Require(columns != 0xFFFFFFFF);
    } catch (const xException&) {
    }

    // Built anew for each input, and even when the analysis failed, so the import is tried on
    // every text.
    const smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(kStorageRAM);
    const smart_ptr<I_Database> db = query_interface<I_Database>(sql.get());
    db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(scratch / "ram.db").get()));
    db->Create();
    const smart_ptr<I_Table> table = NewTable(db);
    try {
        table->Import(0, text, options, maxRecords);
    } catch (const xException&) {
    }
    // Checked after a failed import as well. The table started empty, so its count is what this
    // import left; a limit of 0 sets no bound.
    Require(maxRecords == 0 || table->get_RecordCount() <= maxRecords);
    // Every imported value reads back.
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
        for (u16 i = 1; i <= table->get_FieldCount(); ++i) {
            const smart_ptr<I_Field> field = table->get_Field(i);
            // Outside any try: an xException while reading back escapes and ends the run as a
            // finding. The text itself is dropped, as only the conversion matters.
            if (!field->get_IsNull() && field->get_Type() != kTypeBLOB) (void)field->get_Value()->get_String();
        }
    db->Close();
    // Comes after Close, so that no file is removed under an open database. The folder itself
    // stays for the next input.
    scratch.Clear();
    return 0;
}
