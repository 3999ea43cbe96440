// ---------------------------------------------------------------- table definitions

// CREATE [[GLOBAL|LOCAL] TEMPORARY] [RAM|SYSTEM] TABLE [IF NOT EXISTS] t (...) or AS query.
create_table_statement
    : "create"^ ( ( "global" | "local" )? "temporary" )? ( "ram" | "system" )? "table"!
      ( "if"! "not"! "exists" )? table_name
      ( table_element_list ( "on"! "commit"! ( "delete" | "preserve" ) "rows"! )?
      | "as"! ordered_query_expression
      )
    ;

table_element_list
    : LPAREN! table_element ( COMMA! table_element )* RPAREN!
      { #table_element_list = Wrap(TBL_ELEM_LIST, #table_element_list); }
    ;

table_element
    : column_definition
    | table_constraint
    ;

// WITH CHECK OPTION is accepted and means nothing.
create_view_statement
    : "create"! ( "or"! "replace" )? "view"! view_name ( LPAREN! column_name_list RPAREN! )?
      "as"! query_expression ( "with"! "check"! "option"! )?
      { #create_view_statement = Wrap(CREATE_VIEW, #create_view_statement); }
    ;

// ---------------------------------------------------------------- columns and constraints

column_definition
    : column_name data_type ( column_constraint_list )?
      { #column_definition = Wrap(COLUMN_DEF, #column_definition); }
    ;

column_constraint_list
    : ( column_constraint )+
      { #column_constraint_list = Wrap(COLUMN_CONSTRAINT_LIST, #column_constraint_list); }
    ;

// COLLATE and a column's own ON UPDATE are read and kept nowhere.
column_constraint
    : ( constraint_name_definition )?
      ( "not" "null"!
      | "null"
      | "indexed" | "words" | "compressed" | "autoincrement" | "auto_increment" | "identity"
      | default_clause
      | unique_specification
      | references_specification
      | check_constraint_definition
      | "collate"! collation_name!
      | "on"! "update"! default_option!
      | method_specification
      )
      { #column_constraint = Wrap(COLUMN_CONSTRAINT, #column_constraint); }
    ;

table_constraint : table_constraint_definition ;

table_constraint_definition
    : ( constraint_name_definition )?
      ( unique_constraint_definition
      | foreign_key_definition
      | check_constraint_definition
      | index_constraint_definition
      )
      { #table_constraint_definition = Wrap(TBL_CONSTRAINT_DEF, #table_constraint_definition); }
    ;

unique_constraint_definition
    : "primary"^ "key"! index_column_list
    | "unique"^ ( index_name )? index_column_list
    ;

foreign_key_definition
    : "foreign"^ "key"! LPAREN! referencing_columns RPAREN! references_specification
    ;

// INDEX and KEY are the same.
index_constraint_definition
    : ( "index"! | "key"! ) ( index_name )? index_column_list
      { #index_constraint_definition = Wrap(INDEX_CONSTRAINT_DEF, #index_constraint_definition); }
    ;

references_specification
    : "references"^ referenced_table_and_columns ( "match"! match_type )?
      ( options { greedy = true; } : referential_triggered_action )?
    ;

referenced_table_and_columns : table_name ( LPAREN! reference_column_list RPAREN! )? ;
referencing_columns : reference_column_list ;
reference_column_list : column_name_list ;

// Each column may carry a key length: (a, b(10)) gives a, b, 10.
index_column_list
    : LPAREN! index_column ( COMMA! index_column )* RPAREN!
      { #index_column_list = Wrap(COLUMNS_LENS_LIST, #index_column_list); }
    ;

index_column : column_name ( LPAREN! UINT RPAREN! )? ;

// ---------------------------------------------------------------- ALTER TABLE
// Every action begins with its keyword; several columns in one ADD need parentheses, and the
// list holds columns or constraints, never both.

alter_table_statement
    : "alter"^ "table"! table_name alter_table_action ( COMMA! alter_table_action )*
    ;

alter_table_action
    : "add"^
      ( "column"! ( column_definition | LPAREN! column_definition ( COMMA! column_definition )* RPAREN! )
      | column_definition
      | table_constraint
      | LPAREN!
        ( column_definition ( COMMA! column_definition )*
        | table_constraint ( COMMA! table_constraint )*
        )
        RPAREN!
      )
    | "alter"^ ( "column"! )? column_name alter_column_action
    | "drop"^
      ( ( "column"! )? column_name ( drop_behavior )?
      | "primary" "key"!
      | "index" index_name
      | constraint_name_definition
      )
    | "change"^ ( "column"! )? old_column_name column_definition
    | "modify"^ ( "column"! )? column_definition
    | "rename"^ ( "as"! )? table_name
    ;

alter_column_action
    : set_default_clause
    | drop_default_clause
    ;
