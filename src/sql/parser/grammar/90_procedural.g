// ---------------------------------------------------------------- stored code
// Procedure and trigger bodies are BEGIN ... END blocks. Declarations, RAISE and SQL or
// cursor statements end with ";"; blocks and control statements end with their own END
// words and take no ";".

// The statement's span reaches from CREATE to the last END: it is the text the procedure stores.
create_procedure_statement
{ u32 start = NextStart(); }
    : "create"! ( "or"! "replace" )? "procedure"! procedure_name
      LPAREN! ( parameter_declaration ( COMMA! parameter_declaration )* )? RPAREN!
      compound_statement
      { #create_procedure_statement = WrapSpan(CREATE_PROCEDURE, #create_procedure_statement, start); }
    ;

// A parameter has no node of its own: [mode] name DATA_TYPE.
parameter_declaration : ( "in" | "out" | "inout" )? parameter_name data_type ;

// "for" always stands in the tree, "row" only for row triggers, which alone take WHEN.
create_trigger_statement
{ u32 start = NextStart(); }
    : "create"! ( "or"! "replace" )? "trigger"! ( "if"! "not"! "exists" )? trigger_name
      trigger_action_time trigger_event_list "on"! trigger_table_name
      ( "referencing" referencing_clause )?
      "for" "each"! ( "row" ( "when"! search_condition )? | "statement"! )
      trigger_body
      { #create_trigger_statement = WrapSpan(CREATE_TRIGGER, #create_trigger_statement, start); }
    ;

trigger_body : compound_statement ;

// ---------------------------------------------------------------- blocks and statements

procedure_statement_list : ( procedure_statement )* ;

// A label is the root of the statement it labels: #(COLON label statement).
procedure_statement
options { generateAmbigWarnings = false; }
{ NestingGuard nesting(mState, LT(1)); }
    : control_statement_item
    | declaration SEMI!
    | compound_statement
    | raise_statement SEMI!
    | label_name COLON^ labeled_statement_body
    | cursor_or_sql_statement SEMI!
    ;

labeled_statement_body
    : compound_statement
    | cursor_or_sql_statement SEMI!
    | control_statement_item
    ;

compound_statement
    : "begin"^ procedure_statement_list ( exception_handler_list )? "end"!
    ;

// WHEN code {, code} THEN ... for each handler, then WHEN OTHERS THEN ...; the "when" and
// "others" nodes split the flat run into handlers.
exception_handler_list
    : "exception"^ ( options { greedy = true; } : exception_handler )+ ( "when"! "others" "then"! procedure_statement_list )?
    ;

exception_handler
    : "when" exception_error_code ( ( COMMA! | "or"! ) exception_error_code )*
      "then"! procedure_statement_list
    ;

// An error code written as digits and letters scans as a number and a name; they are joined
// back into one text: 0x51500.
exception_error_code!
    : ( n:UINT | f:NUM_FLOAT ) ( i:IDENTIFIER )? { #exception_error_code = ErrorCode({n, f, i}); }
    | j:IDENTIFIER { #exception_error_code = ErrorCode({j}); }
    ;

declaration
options { generateAmbigWarnings = false; }
    : { LA(3) == LITERAL_cursor }? declare_cursor
    | variable_declaration
    ;

declare_cursor
    : "declare"! cursor_name "cursor"! "for"! ordered_query_expression
      { #declare_cursor = Wrap(DECLARE_CURSOR, #declare_cursor); }
    ;

// The type comes first, then the default, then the names.
variable_declaration!
    : "declare" n:variable_name_list t:data_type ( d:default_clause )?
      { #variable_declaration = Tree({Leaf(DECLARE_VARIABLE, "DECLARE_VARIABLE"), #t, #d, #n}); }
    ;

raise_statement
    : ( "raise"! | "raiserror"! ) exception_error_code ( COMMA! character_string_literal )?
      { #raise_statement = Wrap(RAISE_ERROR, #raise_statement); }
    ;

cursor_or_sql_statement
    : open_statement
    | close_statement
    | fetch_statement
    | statement
    ;

open_statement : "open"^ cursor_name ;
close_statement : "close"^ cursor_name ;

fetch_statement
    : "fetch"^ ( fetch_orientation )? ( "from"! )? cursor_name "into"! variable_name_list
    ;

// No sign before a position.
fetch_orientation
    : "next" | "prior" | "first" | "last"
    | "absolute" fetch_position
    | "relative" fetch_position
    | "forward" | "backward"
    ;

fetch_position : UINT ;

// ---------------------------------------------------------------- control statements

control_statement_item : control_statement ;

control_statement
    : if_statement
    | case_statement
    | while_statement
    | repeat_statement
    | loop_statement
    | iterate_statement
    | leave_statement
    ;

// The "elseif" and "else" nodes split the flat run into branches.
if_statement
    : "if"^ search_condition "then"! procedure_statement_list
      ( "elseif" search_condition "then"! procedure_statement_list )*
      ( "else" procedure_statement_list )?
      "end"! "if"!
    ;

case_statement
    : simple_case_statement
    | searched_case_statement
    ;

simple_case_statement
    : "case"! case_operand ( "when" when_operand "then"! procedure_statement_list )+
      ( "else" procedure_statement_list )? "end"! "case"!
      { #simple_case_statement = Wrap(CASE_SIMPLE, #simple_case_statement); }
    ;

searched_case_statement
    : "case"! ( "when" search_condition "then"! procedure_statement_list )+
      ( "else" procedure_statement_list )? "end"! "case"!
      { #searched_case_statement = Wrap(CASE_SEARCHED, #searched_case_statement); }
    ;

while_statement
    : "while"^ search_condition "do"! procedure_statement_list "end"! "while"!
    ;

repeat_statement
    : "repeat"^ procedure_statement_list "until"! search_condition "end"! "repeat"!
    ;

loop_statement
    : "loop"^ procedure_statement_list "end"! "loop"!
    ;

// A name is a label only when a statement, or the end of the list, follows it.
iterate_statement : "iterate"^ ( options { greedy = true; } : label_name )? ;
leave_statement : "leave"^ ( options { greedy = true; } : label_name )? ;
