#pragma once

#include "expressions/environment/environment.h"
#include "expressions/variables/user_variables.h"
#include "support/sql_database_test.h"

namespace kor::ksql {

// Procedure bodies report through user variables, which start empty for each test and are read
// back directly.
class ProcedureTest : public test::SqlDatabaseTest {
protected:
    explicit ProcedureTest(EStorageType type = kStorageDisk) : SqlDatabaseTest(type) { SetUserVariables(nullptr); }
    ~ProcedureTest() override { SetUserVariables(nullptr); }

    // The user variable `name` as a 64-bit integer; -999 for NULL.
    static i64 Value(const char* name) {
        Environment env(nullptr, nullptr);
        const smart_ptr<I_ENode> node = GetUserVariable(&env, String(name), false);
        return node->IsNull() ? -999 : node->get_LLong(0);
    }
};

}  // namespace kor::ksql
