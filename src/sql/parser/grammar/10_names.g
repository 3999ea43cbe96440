// ---------------------------------------------------------------- names
// Every kind of name is one `name`; the walker tells them apart by their place in the tree.

regular_identifier : IDENTIFIER ;
delimited_identifier : DELIMITED ;
actual_identifier : regular_identifier | delimited_identifier ;
name : actual_identifier ;

table_name : name ;
column_name : name ;
correlation_name : name ;
derived_table_name : name ;
query_name : name ;
procedure_name : name ;
database_name : name ;
view_name : name ;
drop_view_name : name ;
index_name : name ;
old_column_name : name ;
constraint_name : name ;
collation_name : name ;
link_name : name ;
property_name : name ;
trigger_name : name ;
trigger_table_name : name ;
old_values_alias : name ;
new_values_alias : name ;
cursor_name : name ;
label_name : name ;
parameter_name : name ;
event_name : name ;
role_name : name ;
revoked_role_name : role_name ;
grantee_name : role_name ;

// ON [TABLE] t of a privilege.
grant_object_name : ( "table" )? table_name ;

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

view_name_list
    : drop_view_name ( COMMA! drop_view_name )*
      { #view_name_list = Wrap(VIEW_NAME_LIST, #view_name_list); }
    ;

table_name_list
    : table_name ( COMMA! table_name )*
      { #table_name_list = Wrap(TABLE_NAME_LIST, #table_name_list); }
    ;

table_dot_column
    : table_name DOT! column_name
      { #table_dot_column = Wrap(TABLE_DOT_COLUMN, #table_dot_column); }
    ;

table_dot_column_list
    : table_dot_column ( COMMA! table_dot_column )*
      { #table_dot_column_list = Wrap(TABLE_DOT_COLUMN_LIST, #table_dot_column_list); }
    ;
