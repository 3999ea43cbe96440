#include "support/engine_fixture.h"

#include "text/backpointers.h"

namespace kor::test {

void EngineEnvironment::SetUp() { InitBackpointers(); }
void EngineEnvironment::TearDown() {}

}  // namespace kor::test
