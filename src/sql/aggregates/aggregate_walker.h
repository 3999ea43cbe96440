#pragma once

// What the tree walker's aggregate rule calls.
#include "sql/aggregates/aggregate_base.h"
#include "sql/aggregates/aggregate_factories.h"
