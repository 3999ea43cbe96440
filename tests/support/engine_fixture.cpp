#include "support/engine_fixture.h"

namespace kor::test {

void EngineEnvironment::SetUp() {}
void EngineEnvironment::TearDown() {}

}  // namespace kor::test
