// ---------------------------------------------------------------- value expressions
// Loosest to tightest: shifts, then + - ||, then * / %, then one prefix sign, then primaries.
// Each operator becomes the root over its two operands; the whole chain sits under EXPR.

// A lone column or number, which the levels below would pass up unchanged, is read at once.
value_expression
options { generateAmbigWarnings = false; }
{
    NestingGuard nesting(mState, LT(1));
    RuleMemo memo(mState, inputState, *this, MemoRule::kValueExpression);
    if (memo.Replayed()) return;
}
    : { IsLoneValue() && LA(1) != UINT && LA(1) != NUM_FLOAT }? column_reference
      { #value_expression = Wrap(EXPR, #value_expression); }
    | { IsLoneValue() }? unsigned_numeric_literal
      { #value_expression = Wrap(EXPR, #value_expression); }
    | additive_expression ( ( SHIFT_LEFT^ | SHIFT_RIGHT^ ) additive_expression )*
      { #value_expression = Wrap(EXPR, #value_expression); }
    ;

additive_expression
    : term ( ( PLUS^ | MINUS^ | CONCAT^ ) term )*
    ;

term
    : factor ( ( STAR^ | SLASH^ | PERCENT^ ) factor )*
    ;

factor
    : PLUS! numeric_primary
    | m:MINUS^ numeric_primary { Retype(#m, UNARY_MINUS); }
    | numeric_primary
    ;

numeric_primary
options { generateAmbigWarnings = false; }
    : numeric_value_function
    | string_value_function_call
    | xml_value_function
    | { IsRoutineCall() }? routine_invocation
    | value_expression_primary
    ;

update_source
    : "null"
    | "default"
    | value_expression
    ;

value_expression_primary
options { generateAmbigWarnings = false; }
    : unsigned_value_specification
    | truth_value
    | column_reference
    | case_expression
    | if_function
    | cast_specification
    | set_function_specification
    | { Guess(GuessKind::kSubquery, &KSQL_Parser::subquery) }? subquery
    | LPAREN! value_expression RPAREN!
    ;

subquery
    : LPAREN! query_expression RPAREN!
    ;

// t.c -> link: a qualifier has one level; unqualified link paths keep their "->" nodes.
column_reference
    : name ( DOT! name ( ARROW! name )* | ( ARROW name )* )
      { #column_reference = Wrap(COLUMN_REFERENCE, #column_reference); }
    | ( "new" | "old" ) DOT! name
      { #column_reference = Wrap(COLUMN_REFERENCE, #column_reference); }
    ;

routine_invocation
    : ( name
      | l:"left" { Retype(#l, IDENTIFIER); }
      | r:"right" { Retype(#r, IDENTIFIER); }
      | n:"not" { Retype(#n, IDENTIFIER); }
      | p:"replace" { Retype(#p, IDENTIFIER); }
      )
      LPAREN! ( value_expression ( COMMA! value_expression )* )? RPAREN!
      { #routine_invocation = Wrap(FUNC, #routine_invocation); }
    ;

// ---------------------------------------------------------------- CASE, IF, CAST

case_expression
    : case_abbreviation
    | case_specification
    ;

case_abbreviation
    : "nullif"^ LPAREN! value_expression COMMA! value_expression RPAREN!
    | "coalesce"^ LPAREN! value_expression ( COMMA! value_expression )* RPAREN!
    ;

case_specification
    : "case"^ ( searched_case | simple_case ) "end"!
    ;

searched_case
    : ( searched_when_clause )+ ( else_clause )?
    ;

searched_when_clause
    : "when"^ search_condition "then"! result_expression
    ;

simple_case
    : case_operand ( simple_when_clause )+ ( else_clause )?
    ;

simple_when_clause
    : "when"^ when_operand "then"! result_expression
    ;

// Also the operands of the procedural CASE statement.
case_operand : value_expression ;
when_operand : value_expression ;

else_clause
    : "else"! result_expression
    ;

result_expression
    : "null"
    | value_expression
    ;

// IF leaves four siblings: the "if" node, the condition and the two values.
if_function
    : "if" LPAREN! search_condition COMMA! value_expression COMMA! value_expression RPAREN!
    ;

cast_specification
    : "cast"^ LPAREN! cast_operand "as"! cast_target RPAREN!
    ;

cast_operand
    : "null"
    | value_expression
    ;

// ---------------------------------------------------------------- set functions

set_function_specification
options { generateAmbigWarnings = false; }
    : { LA(3) == STAR }? "count"^ LPAREN! STAR RPAREN!
    | general_set_function
    | bit_aggregate_function
    | statistical_function
    | xml_aggregate
    ;

// The aggregate's name becomes the root over the quantifier and the value.
general_set_function
    : n:aggregate_function_name! LPAREN! ( set_quantifier )? value_expression RPAREN!
      { #general_set_function = Tree({#n, #general_set_function}); }
    ;

aggregate_function_name : "count" | "avg" | "max" | "min" | "sum" ;

set_quantifier : "distinct" | "all" ;

bit_aggregate_function
    : ( "bit_and"^ | "bit_or"^ | "bit_xor"^ ) LPAREN! value_expression RPAREN!
    ;

statistical_function
    : ( "std"^ | "stddev"^ | "stddev_pop"^ ) LPAREN! ( set_quantifier )? value_expression RPAREN!
    | ( "corr"^ | "covar"^ ) LPAREN! value_expression COMMA! value_expression RPAREN!
    ;

// ---------------------------------------------------------------- numeric and string functions

numeric_value_function
    : position_expression
    | length_expression
    ;

position_expression
    : "position"^ LPAREN! value_expression "in"! value_expression RPAREN!
    ;

length_expression
    : char_length_expression
    | octet_length_expression
    | bit_length_expression
    ;

char_length_expression
    : ( "char_length"^ | "chararacter_length"^ ) LPAREN! value_expression RPAREN!
    ;

octet_length_expression
    : "octet_length"^ LPAREN! value_expression RPAREN!
    ;

bit_length_expression
    : "bit_length"^ LPAREN! value_expression RPAREN!
    ;

string_value_function_call : string_value_function ;

string_value_function
    : substring_function
    | fold_function
    | trim_function
    ;

// No comma form: the start follows FROM and the length FOR.
substring_function
    : "substring"^ LPAREN! value_expression "from"! substring_start_position ( "for"! substring_length )? RPAREN!
    ;

substring_start_position : value_expression ;
substring_length : value_expression ;

fold_function
    : ( "upper"^ | "lower"^ ) LPAREN! value_expression RPAREN!
    ;

trim_function
    : "trim"^ LPAREN! ( trim_specification )? trim_operands RPAREN!
    ;

trim_specification : "leading" | "trailing" | "both" ;

// The string to trim comes first, then the characters to remove.
trim_operands!
    : a:value_expression ( "from" b:value_expression )?
      { #trim_operands = TrimArgs(#a, #b); }
    ;

// ---------------------------------------------------------------- date and time functions
// Only defaults and event times take these; the precision is read and dropped.

datetime_value_function
    : current_date_function
    | current_time_function
    | current_timestamp_function
    ;

current_date_function : "current_date" ;
current_time_function : "current_time" ( LPAREN! time_precision! RPAREN! )? ;
current_timestamp_function : "current_timestamp" ( LPAREN! timestamp_precision! RPAREN! )? ;

// ---------------------------------------------------------------- XML functions
// An item's alias is the identifier node right after its value; no value begins with one.
// Their values are primaries, which nest without passing through value_expression, so each
// function counts a level of its own.

xml_value_function
{ NestingGuard nesting(mState, LT(1)); }
    : xml_element
    | xml_forest
    ;

// XMLELEMENT(name e, ...): the word "name" is written so, in lower case, and leaves no node.
xml_element
    : "xmlelement"^ LPAREN! w:IDENTIFIER! { RequireNameWord(w); } name
      ( COMMA! xml_attributes )?
      ( COMMA! xml_element_content )*
      RPAREN!
    ;

xml_element_content : numeric_primary ;

xml_attributes
    : "xmlattributes"^ LPAREN! xml_attribute_list RPAREN!
    ;

xml_attribute_list : xml_attribute ( COMMA! xml_attribute )* ;

xml_attribute : xml_attribute_value ( "as"! name )? ;
xml_attribute_value : numeric_primary ;

xml_forest
    : "xmlforest"^ LPAREN! xml_forest_element_list RPAREN!
    ;

xml_forest_element_list : xml_forest_element ( COMMA! xml_forest_element )* ;

xml_forest_element : xml_forest_value ( "as"! name )? ;
xml_forest_value : numeric_primary ;

// The argument is one operand without operators; ORDER BY keeps its two words as nodes.
xml_aggregate
{ NestingGuard nesting(mState, LT(1)); }
    : "xmlagg"^ LPAREN! xml_aggregate_argument ( "order" "by" sort_specification_list )? RPAREN!
    ;

xml_aggregate_argument
    : value_expression_primary
    | xml_value_function
    ;
