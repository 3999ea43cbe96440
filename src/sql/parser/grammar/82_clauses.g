// ---------------------------------------------------------------- clauses of definitions
// A clause leaves the node of the word that carries its meaning; the noise words around it
// leave none (SET NULL is "null", NO ACTION is "action", INSTEAD OF is "instead").

drop_behavior : "cascade" | "restrict" ;

drop_default_clause : "drop" "default"! ;

constraint_name_definition : "constraint"^ constraint_name ;

unique_specification : "unique" | "primary" "key"! ;

// The string holds the expression of a calculated column.
method_specification : "method" LPAREN! STRING_LITERAL RPAREN! ;

match_type : "full" | "partial" ;

referential_action
    : "cascade"
    | "set"! ( "null" | "default" )
    | "no"! "action"
    | "restrict"
    ;

// One ON UPDATE and one ON DELETE at most, each an event node and its action node. After ON
// DELETE, ON UPDATE is always the update rule, never a column's own ON UPDATE.
referential_triggered_action
    : "on"!
      ( "update" referential_action
        ( options { greedy = true; } : "on"! "delete" referential_action )?
      | "delete" referential_action
        ( options { greedy = true; } : "on"! "update" referential_action )?
      )
    ;

link_cardinality : "one" | "many" | UINT ;

link_delete_rule : "on"! "delete"! referential_action ;

trigger_action_time : "before" | "after" | "instead" "of"! ;

referencing_clause : ( old_or_new_values_alias )+ ;

old_or_new_values_alias
    : "old" ( "as"! )? old_values_alias
    | "new" ( "as"! )? new_values_alias
    ;

verbosity_clause
    : ( "verbose"! )? ( "none" | "low" | "normal" | "high" | "veryhigh" )
    ;

// Any name is a unit here; which names mean one is decided where the event is made.
event_interval : interval_quantity interval_unit ;
interval_unit : name ;

// ---------------------------------------------------------------- property values and defaults

property_value
    : character_string_literal
    | signed_numeric_literal
    | "true"! { #property_value = Leaf(CONST_UINT, "1"); }
    | "false"! { #property_value = Leaf(CONST_UINT, "0"); }
    ;

property_value_list : property_value ( COMMA! property_value )* ;

default_literal
    : signed_numeric_literal
    | general_literal
    ;

default_option
    : default_literal
    | datetime_value_function
    | "user" | "current_user" | "session_user" | "system_user" | "null"
    ;

default_clause : "default"^ default_option ;

set_default_clause : "set"^ default_clause ;
