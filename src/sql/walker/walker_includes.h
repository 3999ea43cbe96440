#pragma once

// What the tree walker's actions call: the walker's own helpers and the node classes and
// factories of the statements it builds.
#include "sql/aggregates/aggregate_walker.h"
#include "sql/expressions/walker_expressions.h"
#include "sql/procedures/procedure_walking.h"
#include "sql/query/pivot.h"
#include "sql/query/query_walker.h"
#include "sql/query/set_operations.h"
#include "sql/query/set_operations_walk.h"
#include "sql/statements/admin/admin_factories.h"
#include "sql/statements/data/data_factories.h"
#include "sql/statements/events/event_nodes.h"
#include "sql/statements/links/link_definition_nodes.h"
#include "sql/statements/properties/property_nodes.h"
#include "sql/statements/tables/drop_view.h"
#include "sql/statements/tables/table_walk.h"
#include "sql/statements/transactions/transaction_nodes.h"
#include "sql/triggers/trigger_walking.h"
#include "sql/walker/walker_support.h"
