// ---------------------------------------------------------------- properties

set_property_statement
    : "set"! "property"! property_name_list ( "of"! property_owner )? "to"! property_value_list
      { #set_property_statement = Wrap(SET_PROPERTY, #set_property_statement); }
    ;

get_property_statement
    : "get"^ "property"! property_name_list ( "of"! property_owner )?
    ;

show_properties_statement
    : "show"^ "properties"! ( "of"! property_owner )?
    ;

property_name_list
    : property_name ( COMMA! property_name )*
      { #property_name_list = Wrap(PROPERTY_NAME_LIST, #property_name_list); }
    ;

// The owner has no root: its word, then the column or name that it qualifies.
property_owner
    : "field" column_reference
    | "table" name
    | "database" ( name )?
    | "server"
    | "connection"
    ;

// ---------------------------------------------------------------- maintenance

// The object is FIELD t.c, ..., TABLE t, ... or the DATABASE, which leaves no node.
maintenance_object
    : "field" table_dot_column_list
    | "database"!
    | "table" table_name_list
    ;

diagnose_statement : "diagnose"^ maintenance_object ( verbosity_clause )? ( path_literal )? ;
repair_statement : "repair"^ maintenance_object ;
reindex_statement : "reindex"^ maintenance_object ;

compact_statement : "compact" ;
defragment_statement : "defragment" ;

clone_database_statement
    : "clone"^ "database"! ( "structure" | "data"! )? "to"! path_literal
    ;

backup_database_statement
    : "backup"^ ( "database"! )? ( "to"! path_literal )? ( "with"! "diagnose" )?
    ;

use_statement : "use"^ ( "database"! )? database_name ;

copy_links_statement
    : "copy"! "links"^ "from"! link_name ( "and"! link_name )? "to" link_name ( "and"! link_name )?
    ;

convert_rdblink_statement
    : "convert"! "rdblink"^ table_dot_column EQUAL! table_dot_column "into"! column_reference
    ;

// ---------------------------------------------------------------- linking records
// The first identifier after a record list is that list's table.

link_records_statement
    : "link"^ ( "record"! | "records"! )? record_list "of"! table_name
      "with"! ( "each" )? ( "record"! | "records"! )? record_list "of"! table_name
      ( "using" link_name )?
    ;

unlink_records_statement
    : "unlink"^ ( "record"! | "records"! )? record_list "of"! table_name
      "from"! ( "each" )? ( "record"! | "records"! )? record_list "of"! table_name
      ( "using" link_name )?
    ;

record_list
    : LPAREN! record_id ( COMMA! record_id )* RPAREN!
    | subquery
    ;

record_id : UINT | parameter_marker ;

// ---------------------------------------------------------------- SHOW

show_statement
    : "show"!
      ( "databases"^ ( "like"! character_string_literal )?
      | "tables"^ ( "from"! database_name )? ( "like"! character_string_literal )?
      | show_columns
      | "triggers"
      | "users"
      )
    ;

// COLUMNS and FIELDS are the same.
show_columns
    : ( "columns"! | "fields"! ) "from"! table_name ( "from"! database_name )?
      ( "like"! character_string_literal )?
      { #show_columns = Wrap(SHOW_COLUMNS, #show_columns); }
    ;

// ---------------------------------------------------------------- databases

database_statement
    : create_database_statement
    | drop_database_statement
    ;

create_database_statement
    : "create"! "database"! ( "if"! "not"! "exists" )? database_name
      { #create_database_statement = Wrap(DATABASE_CREATE, #create_database_statement); }
    ;

drop_database_statement
    : "drop"! "database"! ( "if"! "exists" )? database_name
      { #drop_database_statement = Wrap(DATABASE_DROP, #drop_database_statement); }
    ;

// ---------------------------------------------------------------- scheduled events
// An event's root spans the text of its action after DO, which the event keeps as its own.

event_statement
    : create_event_statement
    | drop_event_statement
    | alter_event_statement
    | show_events_statement
    ;

create_event_statement
{ u32 action = kNoSpan; }
    : "create"! "event"! ( "if"! "not"! "exists" )? event_name
      "for"! ( "database"! )? database_name
      "on"! "schedule"! event_schedule
      ( "on"! "completion" ( "not" "preserve"! | "preserve"! ) )?
      ( "enabled" | "disabled" )?
      ( "comment" character_string_literal )?
      "do"! { action = mState.mLastEnd; } statement
      { #create_event_statement = WrapEvent(EVENT_CREATE, #create_event_statement, action); }
    ;

// The clauses are optional and keep this order.
alter_event_statement
{ u32 action = kNoSpan; }
    : "alter"! "event"! event_name
      ( "on"! "schedule"! event_schedule )?
      ( "rename" "to"! event_name )?
      ( "on"! "completion" ( "not" "preserve"! | "preserve"! ) )?
      ( "comment" character_string_literal )?
      ( "enabled" | "disabled" )?
      ( "do"! { action = mState.mLastEnd; } statement )?
      { #alter_event_statement = WrapEvent(EVENT_ALTER, #alter_event_statement, action); }
    ;

drop_event_statement
    : "drop"! "event"! ( "if"! "exists" )? event_name
      { #drop_event_statement = Wrap(EVENT_DROP, #drop_event_statement); }
    ;

show_events_statement
    : "show"! "events"! "from"! database_name
      { #show_events_statement = Wrap(EVENT_SHOW, #show_events_statement); }
    ;

// EVERY n unit [STARTS time] [ENDS time], or AT time [+ INTERVAL n unit]. The AT form
// begins with its time, the EVERY form with its "every" node.
event_schedule
    : "every" event_interval ( "starts" event_time )? ( "ends" event_time )?
    | "at"! event_time ( PLUS "interval"! event_interval )?
    ;

event_time
    : timestamp_literal
    | current_timestamp_function
    ;
