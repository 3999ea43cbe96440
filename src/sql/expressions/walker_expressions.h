#pragma once

// The expression side of the tree walker: every node class and factory its expression,
// literal and predicate rules build with.
#include "expressions/constants.h"
#include "expressions/current_markers.h"
#include "expressions/date_constants.h"
#include "expressions/factories/expression_factories.h"
#include "expressions/functions/conditional/case_expressions.h"
#include "expressions/functions/conditional/conditional_functions.h"
#include "expressions/variables/type_def.h"
#include "search/predicates/enode_pred.h"
#include "sql/expressions/bound_parameter.h"
#include "sql/expressions/literals.h"
#include "sql/expressions/predicate_factories.h"
#include "sql/expressions/sql_names.h"
#include "sql/expressions/subqueries.h"
#include "sql/expressions/walk_helpers.h"
