// ---------------------------------------------------------------- query expressions
// INTERSECT binds tighter than UNION and EXCEPT; all chains go to the left. ORDER BY and
// LIMIT stand only at the end of a statement-level query.

ordered_query_expression
    : query_expression ( order_by_clause )? ( limit_clause )?
    ;

query_expression
{
    NestingGuard nesting(mState, LT(1));
    RuleMemo memo(mState, inputState, *this, MemoRule::kQueryExpression);
    if (memo.Replayed()) return;
}
    : query_term ( ( "union"^ | "except"^ ) ( "all" )? query_term )*
      { #query_expression = Wrap(QUERY_EXPRESSION, #query_expression); }
    ;

query_term
    : query_primary ( "intersect"^ ( "all" )? query_primary )*
    ;

query_primary
{ bool pivot = false; bool unused = false; }
    : "values"^ table_value_constructor
    | "table"^ table_name
    | "select"^ ( set_quantifier )? select_list ( "into" variable_name_list )?
      ( pivot = table_expression )?
      { if (pivot) AddChild(currentAST, Leaf(PIVOT_FLAG, "PIVOT_FLAG")); }
    | unused = table_reference[true]
    ;

select_list
    : select_sublist ( COMMA! select_sublist )*
      { #select_list = Wrap(SELECT_LIST, #select_list); }
    ;

select_sublist
options { generateAmbigWarnings = false; }
    : ( STAR
      | "null" ( alias )?
      | DOUBLE_STAR
      | { LA(3) == STAR || LA(3) == DOUBLE_STAR }? table_name DOT! ( STAR | DOUBLE_STAR )
      | value_expression ( alias )?
      )
      { #select_sublist = Wrap(SELECT_ELEM_LIST, #select_sublist); }
    ;

alias
    : ( "as"! )? ( name | character_string_literal )
    ;

with_statement
    : "with"^ with_query_body
    ;

// One named query, then the query that uses it.
with_query_body
    : query_name LPAREN! column_name_list RPAREN! "as"! LPAREN! with_query_expression RPAREN!
      ordered_query_expression
    ;

// The named query takes neither ORDER BY nor LIMIT.
with_query_expression : query_expression ;

// ---------------------------------------------------------------- FROM and joins

table_expression returns [bool pivot = false]
    : pivot = from_clause ( where_clause )? ( group_by_clause )? ( having_clause )?
    ;

from_clause returns [bool pivot = false]
{ bool one = false; }
    : "from"^ pivot = table_reference[false]
      ( COMMA! one = table_reference[false] { pivot = pivot || one; } )*
    ;

// Joins and pivots wrap what stands before them, so the tree grows to the left. A lone table
// name is no query: as a statement-level reference it needs a join or must be a derived table.
table_reference[bool standalone] returns [bool pivot = false]
{ bool joined = false; bool derived = false; bool unused = false; antlr::RefAST natural, joinType; }
    : derived = table_primary
      ( join_marks[natural, joinType] "join"^ unused = table_primary ( join_specification )?
        { AddJoinMarks(currentAST, natural, joinType); } { Note(joined) }?
      | "pivot"^ pivot_clause "as"! correlation_name { Note(pivot) }?
      )*
      { RejectStandalone(standalone, joined, derived) }?
    ;

join_marks![antlr::RefAST& natural, antlr::RefAST& joinType]
    : ( n:"natural" { natural = #n; } )?
      ( t:join_type { joinType = #t; } )?
    ;

join_type
    : "inner"
    | ( "left" | "right" | "full" ) ( "outer"! )?
    ;

table_primary returns [bool derived = false]
    : subquery ( ( "as"! )? derived_table_name )? { Note(derived) }?
      { #table_primary = Wrap(NON_JOIN_TABLE, #table_primary); }
    | table_name ( ( "as"! )? correlation_name )?
      { #table_primary = Wrap(NON_JOIN_TABLE, #table_primary); }
    ;

join_specification
options { generateAmbigWarnings = false; }
    : "using"^ LPAREN! column_name_list RPAREN!
    | "on"^ ( { Guess(GuessKind::kLinkName, &KSQL_Parser::name) }? name | search_condition )
    ;

pivot_clause
    : LPAREN! pivot_set_function "for"! column_name "in"! LPAREN! column_name_list RPAREN! RPAREN!
    ;

// The aggregate of a pivot: one of COUNT, AVG, MAX, MIN and SUM, or COUNT(*), which counts the
// rows of each pivot value.
pivot_set_function
options { generateAmbigWarnings = false; }
    : { LA(3) == STAR }? "count"^ LPAREN! STAR RPAREN!
    | general_set_function
    ;

// ---------------------------------------------------------------- grouping, ordering, limits
// Grouping and sort keys are columns (or positions for sorting), never expressions.

group_by_clause
    : "group"^ "by"! grouping_column_list
    ;

grouping_column_list
    : grouping_column_reference ( COMMA! grouping_column_reference )*
    ;

grouping_column_reference : column_reference ;

order_by_clause
    : "order"^ "by"! sort_specification_list
    ;

sort_specification_list
    : sort_specification ( COMMA! sort_specification )*
    ;

sort_specification
    : sort_key ( ordering_specification )? ( null_ordering )?
    ;

// A column or a position in the select list.
sort_key : column_reference | UINT ;

ordering_specification : "asc" | "desc" ;

// NULLS FIRST leaves a NULLS_ORDER_FIRST node, NULLS LAST a "last" node; a quoted word is read
// as either. Any other token after NULLS is refused as a missing identifier.
null_ordering!
    : "nulls" { ExpectNullsWord() }?
      ( "first" { #null_ordering = Leaf(NULLS_ORDER_FIRST, "NULLS_ORDER_FIRST"); }
      | "last" { #null_ordering = Leaf(LITERAL_last, "last"); }
      | w:IDENTIFIER { #null_ordering = NullsByName(w); }
      )
    ;

limit_clause
    : "limit"^ UINT ( COMMA! UINT | "offset" UINT )?
    ;
