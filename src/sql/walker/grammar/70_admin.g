// ---------------------------------------------------------------- administration

// Databases, events, properties, SHOW, maintenance, link conversions, USE and PRINT. The rules
// take texts and flags from the tree and leave every name to the nodes, which resolve it when
// they are checked.
administration_statement returns [smart_ptr<I_SqlNode> r]
    : r=set_property_statement
    | r=get_property_statement
    | r=show_properties_statement
    | r=event_statement
    | r=database_statement
    | r=show_statement
    | r=diagnose_statement
    | r=repair_statement
    | r=reindex_statement
    | r=compact_statement
    | r=defragment_statement
    | r=convert_rdblink_statement
    | r=copy_links_statement
    | r=clone_statement
    | r=backup_statement
    | r=use_statement
    | r=print_statement
    ;

database_statement returns [smart_ptr<I_SqlNode> r]
    : r=create_database_statement
    | r=drop_database_statement
    ;

create_database_statement returns [smart_ptr<I_SqlNode> r]
{ bool ifNotExists = false; }
    : #(DATABASE_CREATE ( "exists" { ifNotExists = true; } )? n:IDENTIFIER)
      { r = CreateDatabaseCreateDef(n->getText(), ifNotExists); }
    ;

drop_database_statement returns [smart_ptr<I_SqlNode> r]
{ bool ifExists = false; }
    : #(DATABASE_DROP ( "exists" { ifExists = true; } )? n:IDENTIFIER)
      { r = CreateDatabaseDropDef(n->getText(), ifExists); }
    ;

// SHOW DATABASES, TABLES, COLUMNS, TRIGGERS and USERS: the word after SHOW is the root. A LIKE
// pattern arrives as one joined string; without one, every name is listed.
show_statement returns [smart_ptr<I_SqlNode> r]
{ std::string database; std::string pattern = "%"; }
    : #("databases" ( p:CONST_STR { pattern = p->getText(); } )?) { r = CreateShowDatabases(pattern); }
    | #("tables"
        ( d:IDENTIFIER { database = d->getText(); } )?
        ( q:CONST_STR { pattern = q->getText(); } )?
      )
      { r = CreateShowTables(database, pattern); }
    | #(SHOW_COLUMNS
        t:IDENTIFIER
        ( e:IDENTIFIER { database = e->getText(); } )?
        ( s:CONST_STR { pattern = s->getText(); } )?
      )
      { r = CreateShowColumns(t->getText(), database, pattern); }
    | "triggers" { r = CreateTriggersShowDef(); }
    | "users" { r = CreateUsersShowDef(); }
    ;

compact_statement returns [smart_ptr<I_SqlNode> r]
    : "compact" { r = CreateCompact(); }
    ;

defragment_statement returns [smart_ptr<I_SqlNode> r]
    : "defragment" { r = CreateDefragment(); }
    ;

clone_statement returns [smart_ptr<I_SqlNode> r]
{ bool withData = true; }
    : #("clone" ( "structure" { withData = false; } )? p:STRING_LITERAL)
      { r = CreateClone(p->getText(), withData); }
    ;

backup_statement returns [smart_ptr<I_SqlNode> r]
{ std::string path; bool withDiagnose = false; }
    : #("backup" ( p:STRING_LITERAL { path = p->getText(); } )? ( "diagnose" { withDiagnose = true; } )? )
      { r = CreateBackup(path, withDiagnose); }
    ;

use_statement returns [smart_ptr<I_SqlNode> r]
    : #("use" n:IDENTIFIER) { r = CreateUseDB(n->getText()); }
    ;

print_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<I_ENode> e; }
    : #("print" e=value_expression) { r = CreatePrintExpr(e); }
    ;

// DIAGNOSE, REPAIR and REINDEX: TABLE names, FIELD references, or the whole database.
diagnose_statement returns [smart_ptr<I_SqlNode> r]
{ TableNames tables; smart_ptr<FieldReferences> fields; u32 level = 0; std::string path; }
    : #("diagnose" ( maintenance_target[tables, fields] )? ( level=verbosity_level )?
        ( p:STRING_LITERAL { path = p->getText(); } )? )
      { r = CreateDiagnose(std::move(tables), fields, level, path); }
    ;

repair_statement returns [smart_ptr<I_SqlNode> r]
{ TableNames tables; smart_ptr<FieldReferences> fields; }
    : #("repair" ( maintenance_target[tables, fields] )? )
      { r = CreateRepair(std::move(tables), fields); }
    ;

reindex_statement returns [smart_ptr<I_SqlNode> r]
{ TableNames tables; smart_ptr<FieldReferences> fields; }
    : #("reindex" ( maintenance_target[tables, fields] )? )
      { r = CreateReindex(std::move(tables), fields); }
    ;

maintenance_target [TableNames& tables, smart_ptr<FieldReferences>& fields]
    : "table" tables=table_name_list
    | "field" fields=table_dot_column_list
    ;

verbosity_level returns [u32 r = 0]
    : "none" { r = 0; }
    | "low" { r = 1; }
    | "normal" { r = 2; }
    | "high" { r = 3; }
    | "veryhigh" { r = 4; }
    ;

// COPY LINKS with two links on each side builds no node: the statement road refuses it in its
// turn.
copy_links_statement returns [smart_ptr<I_SqlNode> r]
{ std::string from2, to2; }
    : #("links" f1:IDENTIFIER ( f2:IDENTIFIER { from2 = f2->getText(); } )? "to" t1:IDENTIFIER
        ( t2:IDENTIFIER { to2 = t2->getText(); } )? )
      { r = CreateCopyLinks(f1->getText(), from2, t1->getText(), to2); }
    ;

convert_rdblink_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<I_ENode> pointer, key, target; }
    : #("rdblink" pointer=table_dot_column key=table_dot_column target=column_reference)
      { r = CreateConvertRDBLink(pointer, key, target); }
    ;
