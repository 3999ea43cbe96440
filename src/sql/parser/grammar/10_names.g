// ---------------------------------------------------------------- names
// Every kind of name is one `name`; the walker tells them apart by their place in the tree.

actual_identifier : IDENTIFIER | DELIMITED ;
name : actual_identifier ;

table_name : name ;
column_name : name ;
correlation_name : name ;
derived_table_name : name ;
query_name : name ;
procedure_name : name ;

// The keyword "x" is a variable name too; its node becomes an identifier.
variable_name
    : name
    | v:"x" { Retype(#v, IDENTIFIER); }
    ;

variable_name_list
    : variable_name ( COMMA! variable_name )*
      { #variable_name_list = Wrap(VARIABLE_NAME_LIST, #variable_name_list); }
    ;

column_name_list
    : column_name ( COMMA! column_name )*
      { #column_name_list = Wrap(COLUMN_NAME_LIST, #column_name_list); }
    ;
