#pragma once

#include "kor/database.h"
#include "kor/table.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/unknown.h"

namespace kor {

// An element handler of an XML dump: it writes the elements of one level (a database, a
// table, a field or a link) and rebuilds its object from them while a dump is read.
class I_Dumpable : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 453;
};

// The handler of a whole database: its structure, then its records.
class Dumpable_XML_Database final : public Unknown_Imp<I_Dumpable> {
public:
    explicit Dumpable_XML_Database(const smart_ptr<I_Database>& database) : mDatabase(database) {}
    const smart_ptr<I_Database>& get_Database() const { return mDatabase; }

private:
    smart_ptr<I_Database> mDatabase;
};

// The handler of one table and its records.
class Dumpable_XML_Table final : public Unknown_Imp<I_Dumpable> {
public:
    explicit Dumpable_XML_Table(const smart_ptr<I_Table>& table) : mTable(table) {}
    const smart_ptr<I_Table>& get_Table() const { return mTable; }

private:
    smart_ptr<I_Table> mTable;
};

}  // namespace kor
