// ---------------------------------------------------------------- ALTER and DROP of objects

alter_or_drop_statement
    : alter_table_statement
    | drop_table_statement
    | drop_view_statement
    | drop_trigger_statement
    | drop_procedure_statement
    | alter_trigger_statement
    | drop_index_statement
    | drop_link_statement
    | drop_role_statement
    | revoke_statement
    ;

drop_table_statement
    : "drop"^ "table"! ( "if"! "exists" )? table_name ( drop_behavior )?
    ;

drop_view_statement
    : "drop"! "view"! ( "if"! "exists" )? view_name_list ( drop_behavior )?
      { #drop_view_statement = Wrap(DROP_VIEW, #drop_view_statement); }
    ;

drop_trigger_statement
    : "drop"! "trigger"! ( "if"! "exists" )? trigger_name
      { #drop_trigger_statement = Wrap(DROP_TRIGGER, #drop_trigger_statement); }
    ;

drop_procedure_statement
    : "drop"! "procedure"! ( "if"! "exists" )? procedure_name
      { #drop_procedure_statement = Wrap(DROP_PROCEDURE, #drop_procedure_statement); }
    ;

alter_trigger_statement
    : "alter"! "trigger"! trigger_name ( "enable" | "disable" )
      { #alter_trigger_statement = Wrap(ALTER_TRIGGER, #alter_trigger_statement); }
    ;

drop_index_statement
    : "drop"! "index"! index_name "on"! table_name
      { #drop_index_statement = Wrap(DROP_INDEX, #drop_index_statement); }
    ;

drop_link_statement
    : "drop"! "link"! link_name
      { #drop_link_statement = Wrap(DROP_LINK, #drop_link_statement); }
    ;

// ---------------------------------------------------------------- indexes and binary links

create_index_statement
    : "create"! ( "unique" )? "index"! index_name "on"! table_name index_column_list
      { #create_index_statement = Wrap(CREATE_INDEX, #create_index_statement); }
    ;

// The delete rule stands before the owner; IF NOT EXISTS leaves only its "exists" node.
create_binary_link_statement
    : "create"! ( "or"! "replace" )? "binary"! "link"! ( "if"! "not"! "exists" )? link_name
      "on"! "tables"! LPAREN! table_name COMMA! table_name RPAREN!
      "as"! link_cardinality "to"! link_cardinality
      ( link_delete_rule )? ( "owner"! table_name )?
      { #create_binary_link_statement = Wrap(CREATE_BINARY_LINK, #create_binary_link_statement); }
    ;

// ---------------------------------------------------------------- roles and privileges
// GRANT and REVOKE give flat runs of their words and names, every comma dropped.

create_role_statement
    : "create"! "role"! role_name
      { #create_role_statement = Wrap(ROLE_CREATE, #create_role_statement); }
    ;

drop_role_statement
    : "drop"! "role"! role_name
      { #drop_role_statement = Wrap(ROLE_DROP, #drop_role_statement); }
    ;

grant_statement
    : "grant" privileges_on_object "to" grantee_list ( with_grant_option )?
    ;

revoke_statement
    : revoke_privileges_statement
    | revoke_role_statement
    ;

revoke_privileges_statement
    : "revoke" ( grant_option_for )? privileges_on_object "from" grantee_list
      ( "granted" "by" grantor )? drop_behavior
    ;

revoke_role_statement
    : "revoke" ( "admin" "option" "for" )? role_name_list "from" grantee_list
      ( "granted" "by" grantor )? drop_behavior
    ;

privileges_on_object : privileges "on" grant_object_name ;

privileges
    : "all" "privileges"
    | privilege ( COMMA! privilege )*
    ;

// The trigger privilege is spelled "triger". SELECT is told by the token after it.
privilege
    : "select" LPAREN! privilege_column_list RPAREN!
    | "select"
    | ( "insert" | "update" | "references" ) ( LPAREN! privilege_column_list RPAREN! )?
    | "delete" | "usage" | "triger" | "under" | "execute"
    ;

privilege_column_list : column_name_list ;

with_grant_option : "with" ( "grant" | "admin" ) "option" ;
grant_option_for : "grant" "option" "for" ;
grantor : "current_user" | "current_role" ;
grantee : "public" | grantee_name ;
grantee_list : grantee ( COMMA! grantee )* ;
role_name_list : revoked_role_name ( COMMA! revoked_role_name )* ;

// ---------------------------------------------------------------- trigger events
// Events are joined by OR; a comma belongs to the column list of UPDATE OF.

trigger_event_list : trigger_event ( "or"! trigger_event )* ;

trigger_event
    : "insert"
    | "delete"
    | "update" ( "of"! column_name_list )?
    ;
