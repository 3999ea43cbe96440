#pragma once

#include <vector>

#include "kor/field.h"
#include "kshared/base/arrays.h"
#include "kshared/base/string.h"
#include "kshared/base/types.h"

namespace kor {
class I_Database;
class I_Goods;
}  // namespace kor

namespace kor::ksql {

class SqlEnvironment;

// The field objects of the tables that one statement of a body was checked against. The
// statement's tree borrows them, and the body runs long after its check: a statement of the
// same run may drop or retype a column meanwhile. Before the statement runs again, `Verify`
// tells whether every field it was checked against is still its table's, looking at the
// tables only when some table let a field go since it last looked.
class CompiledFields {
public:
    // Takes the tables among the objects that the statement's own check touched in `env`.
    void Record(const SqlEnvironment& env);
    // Fails with 0x0A000 naming the table when a field of the check is gone or was replaced.
    void Verify();

private:
    void RecordTables(const ArrayOfPtrs<I_Goods>& touched, std::vector<const SqlEnvironment*>& seen);

    struct FieldMark {
        const I_Field* field;  // compared, never followed: it may be gone
        u16 id;
        VALUE_TYPE type;
    };
    struct TableMark {
        const I_Table* table;  // compared, never followed
        i32 id;
        String name;
        std::vector<FieldMark> fields;
    };

    I_Database* mDatabase = nullptr;  // borrowed: it outlives the bodies compiled in it
    std::vector<TableMark> mTables;
    u64 mSeen = 0;  // the count of field changes when the marks were last found true
};

}  // namespace kor::ksql
