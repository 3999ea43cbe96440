// ---------------------------------------------------------------- search conditions
// OR, then AND, then NOT, then the IS test, then the predicate. Every level keeps its root,
// also over a single child, so the walker finds one shape.

// A condition's root spans exactly its text, so that a CHECK constraint can keep its own.
search_condition
{
    NestingGuard nesting(mState, LT(1));
    RuleMemo memo(mState, inputState, *this, MemoRule::kSearchCondition);
    if (memo.Replayed()) return;
    u32 start = NextStart();
}
    : boolean_term ( "or"! boolean_term )*
      { #search_condition = WrapSpan(SEARCH_CONDITION, #search_condition, start); }
    ;

boolean_term
    : boolean_factor ( "and"! boolean_factor )*
      { #boolean_term = Wrap(PRED_BOOL_TERM, #boolean_term); }
    ;

boolean_factor
options { generateAmbigWarnings = false; }
    : "not" boolean_test
      { #boolean_factor = Wrap(PRED_BOOL_FACTOR, #boolean_factor); }
    | boolean_test
      { #boolean_factor = Wrap(PRED_BOOL_FACTOR, #boolean_factor); }
    ;

boolean_test
    : predicate ( "is" ( "not" )? truth_value )?
      { #boolean_test = Wrap(PRED_BOOL_TEST, #boolean_test); }
    ;

predicate
options { generateAmbigWarnings = false; }
    : "exists"^ subquery
    | "unique"^ subquery
    | { IsRowPredicate() }? row_predicate
    | { Guess(GuessKind::kFalse, &KSQL_Parser::guess_false) }? "false"
    | { IsValuePredicate() }? value_predicate
    | LPAREN! search_condition RPAREN!
    ;

guess_row_predicate
    : row_value_constructor
      ( comparison_operator | "is" | "overlaps" | "match" | ( "not" )? ( "in" | "between" ) )
    ;

guess_false
    : "false"
    ;

row_predicate!
    : left:row_value_constructor
      ( op:comparison_operator
        ( q:quantifier s:subquery
          { #row_predicate = Tree({Leaf(COMPARE, "COMPARE"), #op, #left, #q, #s}); }
        | right:row_value_constructor
          { #row_predicate = Tree({Leaf(COMPARE, "COMPARE"), #op, #left, #right}); }
        )
      | "is" ( n1:"not" )? nl:"null"
        { #row_predicate = Tree({#nl, #left, #n1}); }
      | ov:"overlaps" r2:row_value_constructor
        { #row_predicate = Tree({#ov, #left, #r2}); }
      | ma:"match" ( u:"unique" )? ( p:"partial" | f:"full" )? s2:subquery
        { #row_predicate = Tree({#ma, #left, #u, #p, #f, #s2}); }
      | ( n2:"not" )?
        ( bt:"between" lo:row_value_constructor "and" hi:row_value_constructor
          { #row_predicate = Tree({#bt, #left, #n2, #lo, #hi}); }
        | in:"in" iv:in_predicate_value
          { #row_predicate = Tree({#in, #left, #n2, #iv}); }
        )
      )
    ;

value_predicate!
    : left:value_expression
      ( ( n:"not" )?
        ( lk:"like" pat:value_expression ( "escape" esc:value_expression )?
          { #value_predicate = Tree({#lk, #left, #n, #pat, #esc}); }
        | ( "regex" | "regexp" ) re:value_expression
          { #value_predicate = Tree({Leaf(REGEX, "REGEX"), #left, #n, #re}); }
        )
      | { #value_predicate = #left; }
      )
    ;

in_predicate_value
options { generateAmbigWarnings = false; }
    : { Guess(GuessKind::kInSubquery, &KSQL_Parser::guess_in_subquery) }? subquery
      { #in_predicate_value = Wrap(IN_PREDICATE, #in_predicate_value); }
    | LPAREN! in_value_element ( COMMA! in_value_element )* RPAREN!
      { #in_predicate_value = Wrap(IN_PREDICATE, #in_predicate_value); }
    ;

// A listed value, or a listed row for a row tested by IN.
in_value_element
options { generateAmbigWarnings = false; }
    : { Guess(GuessKind::kRowList, &KSQL_Parser::guess_row_list) }?
      LPAREN! row_value_element ( COMMA! row_value_element )+ RPAREN!
      { #in_value_element = Wrap(ROW_EXPR, Wrap(ROW_ELEM_LIST, #in_value_element)); }
    | value_expression
    ;

guess_in_subquery
    : LPAREN "select"
    ;

comparison_operator
    : EQUAL | NOT_EQUAL | BANG_EQUAL | LESS | GREATER | LESS_EQUAL | GREATER_EQUAL
    | STAR_EQUAL | EQUAL_STAR | STAR_EQUAL_STAR
    ;

quantifier : "all" | "some" | "any" ;

where_clause : "where"^ search_condition ;
having_clause : "having"^ search_condition ;
check_constraint_definition : "check"^ LPAREN! search_condition RPAREN! ;

// ---------------------------------------------------------------- row values

row_value_element
options { generateAmbigWarnings = false; }
    : "null"
    | "default"
    | value_expression
    | { Guess(GuessKind::kParenNull, &KSQL_Parser::guess_paren_null) }? LPAREN! "null" RPAREN!
    | { Guess(GuessKind::kParenDefault, &KSQL_Parser::guess_paren_default) }? LPAREN! "default" RPAREN!
    ;

guess_paren_null : LPAREN "null" RPAREN ;
guess_paren_default : LPAREN "default" RPAREN ;

row_value_constructor
options { generateAmbigWarnings = false; }
{
    NestingGuard nesting(mState, LT(1));
    RuleMemo memo(mState, inputState, *this, MemoRule::kRowValueConstructor);
    if (memo.Replayed()) return;
}
    : { Guess(GuessKind::kRowList, &KSQL_Parser::guess_row_list) }?
      LPAREN! row_value_element ( COMMA! row_value_element )+ RPAREN!
      { #row_value_constructor = Wrap(ROW_EXPR, Wrap(ROW_ELEM_LIST, #row_value_constructor)); }
    | { Guess(GuessKind::kParenValue, &KSQL_Parser::guess_paren_value) }?
      LPAREN! value_expression RPAREN!
      { #row_value_constructor = Wrap(ROW_EXPR, #row_value_constructor); }
    | row_value_element
      { #row_value_constructor = Wrap(ROW_EXPR, #row_value_constructor); }
    ;

guess_row_list : LPAREN row_value_element COMMA ;
guess_paren_value : LPAREN value_expression RPAREN ;

table_value_constructor
    : row_value_constructor ( COMMA! row_value_constructor )*
      { #table_value_constructor = Wrap(TABLE_VALUE_CONSTRUCTOR, #table_value_constructor); }
    ;
