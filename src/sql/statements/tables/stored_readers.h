#pragma once

namespace kor::ksql {

class SqlEnvironment;

// Views, procedures and triggers name the tables and views they read only once compiled, on
// first use. Compiles each one not used since the database opened, or since something it reads
// changed, so that it is listed as a consumer of what it reads, as a compiled one is. One that no
// longer compiles reads nothing that a drop could take away, and stays as it is.
void CompileStoredReaders(SqlEnvironment& env);

}  // namespace kor::ksql
