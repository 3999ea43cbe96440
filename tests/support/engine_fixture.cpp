/*
 * Ties engine start and shutdown to the test program's own run.
 */
#include "support/engine_fixture.h"

#include "kor/engine.h"

namespace kor::test {

void EngineEnvironment::SetUp() { KestrolanInit(kCacheSize); }
void EngineEnvironment::TearDown() { KestrolanShutDown(); }

}  // namespace kor::test
