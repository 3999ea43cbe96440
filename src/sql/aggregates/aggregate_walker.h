#pragma once

// What the tree walker's aggregate rule calls.
#include "sql/aggregates/aggregate_base.h"
#include "sql/aggregates/aggregate_factories.h"

namespace kor::ksql {

// XMLAGG parses, but no aggregate builds XML: 0x0A000.
[[noreturn]] void RefuseXmlAggregate();

}  // namespace kor::ksql
