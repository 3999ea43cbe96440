// ---------------------------------------------------------------- administration

// Databases, maintenance, link copies, USE, SHOW USERS and PRINT. The rules take texts and flags from the tree and
// leave every name to the nodes, which resolve it when they are checked.
administration_statement returns [smart_ptr<I_SqlNode> r]
    : r=database_statement
    | r=show_statement
    | r=diagnose_statement
    | r=repair_statement
    | r=reindex_statement
    | r=compact_statement
    | r=defragment_statement
    | r=clone_statement
    | r=backup_statement
    | r=use_statement
    | r=print_statement
    | r=copy_links_statement
    | r=convert_rdblink_statement
    ;

database_statement returns [smart_ptr<I_SqlNode> r]
    : r=create_database_statement
    | r=drop_database_statement
    ;

create_database_statement returns [smart_ptr<I_SqlNode> r]
{ bool ifNotExists = false; }
    : #(DATABASE_CREATE ( "exists" { ifNotExists = true; } )? n:IDENTIFIER)
      { r = MakeNode<Node_DatabaseCreateDef>(n->getText(), ifNotExists); }
    ;

drop_database_statement returns [smart_ptr<I_SqlNode> r]
{ bool ifExists = false; }
    : #(DATABASE_DROP ( "exists" { ifExists = true; } )? n:IDENTIFIER)
      { r = MakeNode<Node_DatabaseDropDef>(n->getText(), ifExists); }
    ;

show_statement returns [smart_ptr<I_SqlNode> r]
    : "users" { r = MakeNode<Node_UsersShowDef>(); }
    ;

compact_statement returns [smart_ptr<I_SqlNode> r]
    : "compact" { r = MakeNode<Node_Compact>(); }
    ;

defragment_statement returns [smart_ptr<I_SqlNode> r]
    : "defragment" { r = MakeNode<Node_Defragment>(); }
    ;

clone_statement returns [smart_ptr<I_SqlNode> r]
{ bool withData = true; }
    : #("clone" ( "structure" { withData = false; } )? p:STRING_LITERAL)
      { r = MakeNode<Node_Clone>(p->getText(), withData); }
    ;

backup_statement returns [smart_ptr<I_SqlNode> r]
{ std::string path; bool withDiagnose = false; }
    : #("backup" ( p:STRING_LITERAL { path = p->getText(); } )? ( "diagnose" { withDiagnose = true; } )? )
      { r = MakeNode<Node_Backup>(path, withDiagnose); }
    ;

use_statement returns [smart_ptr<I_SqlNode> r]
    : #("use" n:IDENTIFIER) { r = MakeNode<Node_UseDB>(n->getText()); }
    ;

print_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<I_ENode> e; }
    : #("print" e=value_expression) { r = MakeNode<Node_PrintExpr>(e); }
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
      { r = MakeNode<Node_Convert_RDBLink>(pointer, key, target); }
    ;
