// ---------------------------------------------------------------- data-change statements

update_statement
    : "update"^ table_name "set"! set_clause_list ( "where"! search_condition )?
    ;

set_clause_list
    : set_clause ( COMMA! set_clause )*
      { #set_clause_list = Wrap(SET_CLAUSE_LIST, #set_clause_list); }
    ;

set_clause
    : set_clause_target EQUAL^ update_source
    ;

set_clause_target : column_name ;

insert_column_list : column_name_list ;

insert_statement
    : "insert"! ( "into"! )? table_name insert_source
      { #insert_statement = Wrap(INSERT_INTO_TABLE, #insert_statement); }
    ;

// "(" and one name before ")" or "," open the column list, never a parenthesised query.
insert_source
options { generateAmbigWarnings = false; }
    : "default" "values"!
    | { Guess(GuessKind::kInsertColumns, &KSQL_Parser::guess_insert_columns) }?
      LPAREN! insert_column_list RPAREN! query_expression
    | query_expression
    ;

guess_insert_columns
    : LPAREN column_name ( RPAREN | COMMA )
    ;

// SET v1, v2 = SELECT ... fills variables from a query; otherwise one column or variable
// takes a value.
assignment_statement
options { generateAmbigWarnings = false; }
    : ( "set"! )?
      ( { Guess(GuessKind::kQueryAssignment, &KSQL_Parser::guess_query_assignment) }?
        variable_name_list ( EQUAL! | ASSIGN! ) query_expression
      | column_reference ( EQUAL! | ASSIGN! ) ( "null" | value_expression )
      )
    ;

guess_query_assignment
    : variable_name_list ( EQUAL | ASSIGN ) "select"
    ;

call_statement
    : "call"^ procedure_name LPAREN! ( value_expression ( COMMA! value_expression )* )? RPAREN!
    ;

print_statement
    : "print"^ value_expression
    ;

delete_statement
    : "delete"^ "from"! table_name ( "where"! search_condition )?
    ;
