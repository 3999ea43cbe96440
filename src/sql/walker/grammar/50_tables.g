// ---------------------------------------------------------------- CREATE TABLE

create_table_statement returns [smart_ptr<I_SqlNode> r]
{
    smart_ptr<FieldDefList> fields = make_counted<FieldDefList>();
    smart_ptr<ConstraintList> constraints = make_counted<ConstraintList>();
    smart_ptr<I_SqlNode> query;
    u32 location = 0;
    u32 action = 0;
    bool onRam = false;
    bool system = false;
    bool ifNotExists = false;
}
    : #("create"
        ( "global" "temporary" { location = 2; }
        | "local" "temporary" { location = 1; }
        | "temporary" { location = 1; }
        )?
        ( "ram" { onRam = true; } | "system" { system = true; } )?
        ( "exists" { ifNotExists = true; } )?
        n:IDENTIFIER
        ( table_element_list[fields, constraints]
          ( "delete" { action = 1; } | "preserve" { action = 2; } )?
          { r = CreateTableDef(n->getText(), location, onRam, system, fields, constraints, action, ifNotExists); }
        // SYSTEM and ON COMMIT mean nothing for a table made from a query.
        | query=query_statement
          { r = CreateTableDefFromSelect(n->getText(), location, onRam, ifNotExists, query); }
        )
      )
    ;

table_element_list [smart_ptr<FieldDefList> fields, smart_ptr<ConstraintList> constraints]
    : #(TBL_ELEM_LIST ( table_element[fields, constraints] )+ )
    ;

table_element [smart_ptr<FieldDefList> fields, smart_ptr<ConstraintList> constraints]
{ smart_ptr<Node_FieldDef> f; }
    : f=column_definition[constraints] { fields->AddItem(f); }
    | table_constraint[constraints]
    ;

// ---------------------------------------------------------------- columns

// The column's constraints that are table constraints over it join the statement's list
// before the column itself joins the field list.
column_definition [smart_ptr<ConstraintList> constraints] returns [smart_ptr<Node_FieldDef> r = make_counted<Node_FieldDef>()]
{ smart_ptr<ENode_TypeDef> t; }
    : #(COLUMN_DEF
        n:IDENTIFIER { r->put_Name(StringFromUTF8(n->getText())); }
        t=data_type { r->put_Type(t); }
        ( column_constraint_list[r, constraints] )?
      )
    ;

column_constraint_list [smart_ptr<Node_FieldDef> column, smart_ptr<ConstraintList> constraints]
    : #(COLUMN_CONSTRAINT_LIST ( column_constraint[column, constraints] )+ )
    ;

// Only the constraints that become table constraints keep a CONSTRAINT name. A later NULL
// leaves NOT NULL in force; a second DEFAULT replaces the first.
column_constraint [smart_ptr<Node_FieldDef> column, smart_ptr<ConstraintList> constraints]
{ std::string name; smart_ptr<I_ENode> d; smart_ptr<Fld_References_Specification> ref; }
    : #(COLUMN_CONSTRAINT
        ( name=constraint_name )?
        ( "not" { column->put_NotNull(); }
        | "null"
        | "words" { column->put_Words(); }
        | "compressed" { column->put_Compressed(); }
        | ( "autoincrement" | "auto_increment" | "identity" ) { column->put_Autoincrement(); }
        | d=default_clause { column->put_Default(d); }
        | "indexed" { constraints->AddItem(CreateTblConstraintIndex(name, ColumnKey(*column), 0)); }
        | "unique" { constraints->AddItem(CreateTblConstraintUnique(name, ColumnKey(*column), 0)); }
        | "primary" { constraints->AddItem(CreateTblConstraintPrimary(name, ColumnKey(*column), 1)); }
        | ref=references_specification { constraints->AddItem(MakeColumnReference(name, *column, ref)); }
        | check_constraint_definition[name, constraints]
        | "method" s:STRING_LITERAL { column->put_MethodText(s->getText()); }
        )?
      )
    ;

// ---------------------------------------------------------------- table constraints

table_constraint [smart_ptr<ConstraintList> constraints]
    : table_constraint_definition[constraints]
    ;

// Every table-level constraint has level 1.
table_constraint_definition [smart_ptr<ConstraintList> constraints]
{ std::string name; }
    : #(TBL_CONSTRAINT_DEF
        ( name=constraint_name )?
        ( unique_constraint_definition[name, constraints]
        | foreign_key_definition[name, constraints]
        | check_constraint_definition[name, constraints]
        | index_constraint_definition[name, constraints]
        )
      )
      { RaiseLastLevel(*constraints); }
    ;

// An index name after UNIQUE replaces the constraint name.
unique_constraint_definition [std::string name, smart_ptr<ConstraintList> constraints]
{ smart_ptr<IndexColumn_List> c; }
    : #("primary" c=index_column_list) { constraints->AddItem(CreateTblConstraintPrimary(name, c, 1)); }
    | #("unique" ( i:IDENTIFIER { name = i->getText(); } )? c=index_column_list)
      { constraints->AddItem(CreateTblConstraintUnique(name, c, 0)); }
    ;

foreign_key_definition [std::string name, smart_ptr<ConstraintList> constraints]
{ smart_ptr<ColumnName_List> columns; smart_ptr<Fld_References_Specification> ref; }
    : #("foreign" columns=column_name_list ref=references_specification)
      { constraints->AddItem(CreateTblConstraintReference(name, MakeReferences(columns, ref), 0)); }
    ;

index_constraint_definition [std::string name, smart_ptr<ConstraintList> constraints]
{ smart_ptr<IndexColumn_List> c; }
    : #(INDEX_CONSTRAINT_DEF ( i:IDENTIFIER { name = i->getText(); } )? c=index_column_list)
      { constraints->AddItem(CreateTblConstraintIndex(name, c, 0)); }
    ;

// The condition's place in the text goes with it: the table stores the condition as text.
check_constraint_definition [std::string name, smart_ptr<ConstraintList> constraints]
{ smart_ptr<I_ENode> c; antlr::RefAST at; }
    : #("check" { at = _t; } c=search_condition)
      { AddCheckConstraint(*constraints, name, c, SourceText(at)); }
    ;

// ---------------------------------------------------------------- references, keys

// The last ON UPDATE and the last ON DELETE win; NO ACTION, RESTRICT and no clause are one rule.
references_specification returns [smart_ptr<Fld_References_Specification> r = make_counted<Fld_References_Specification>()]
{ smart_ptr<ColumnName_List> columns; u32 a = 0; }
    : #("references"
        t:IDENTIFIER { r->put_TableName(StringFromUTF8(t->getText())); }
        ( columns=column_name_list { r->put_Columns(columns); } )?
        ( "full" | "partial" { r->put_Match(false); } )?
        ( "update" a=referential_action { r->put_OnUpdate(a); }
        | "delete" a=referential_action { r->put_OnDelete(a); }
        )*
      )
    ;

referential_action returns [u32 r = Fld_References_Specification::kRestrict]
    : "null" { r = Fld_References_Specification::kSetNull; }
    | "cascade" { r = Fld_References_Specification::kCascade; }
    | "restrict" { r = Fld_References_Specification::kRestrict; }
    | "action" { r = Fld_References_Specification::kRestrict; }
    | "default" { r = Fld_References_Specification::kSetDefault; }
    ;

index_column_list returns [smart_ptr<IndexColumn_List> r = make_counted<IndexColumn_List>()]
{ u32 length = 0; }
    : #(COLUMNS_LENS_LIST
        ( i:IDENTIFIER { length = 0; }
          ( n:UINT { length = ReadLengthNumber(n->getText()); } )?
          { r->AddColumn(StringFromUTF8(i->getText()), length); }
        )+
      )
    ;

create_index_statement returns [smart_ptr<I_SqlNode> r]
{ bool unique = false; smart_ptr<IndexColumn_List> c; }
    : #(CREATE_INDEX ( "unique" { unique = true; } )? i:IDENTIFIER t:IDENTIFIER c=index_column_list)
      { r = CreateIndexDef(unique, i->getText(), t->getText(), c); }
    ;

// ---------------------------------------------------------------- ALTER and DROP

// ALTER TABLE, ALTER TRIGGER and every DROP form but those of databases and events.
alter_or_drop_statement returns [smart_ptr<I_SqlNode> r]
    : r=alter_table_statement
    | r=drop_table_statement
    | r=drop_view_statement
    | r=drop_index_statement
    | r=drop_link_statement
    | r=drop_trigger_statement
    | r=alter_trigger_statement
    | r=drop_procedure_statement
    | r=drop_role_statement
    ;

alter_table_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<AlterActionList> actions = make_counted<AlterActionList>(); smart_ptr<Node_AlterAction> a; }
    : #("alter" t:IDENTIFIER ( a=alter_table_action { actions->AddItem(a); } )+ )
      { r = CreateAlterTable(t->getText(), actions); }
    ;

alter_table_action returns [smart_ptr<Node_AlterAction> r]
{
    smart_ptr<FieldDefList> fields = make_counted<FieldDefList>();
    smart_ptr<ConstraintList> constraints = make_counted<ConstraintList>();
    smart_ptr<Node_FieldDef> f;
    std::string name;
    u32 b = 0;
}
    : #("add"
        ( ( f=column_definition[constraints] { fields->AddItem(f); } )+
          { r = CreateAlterAddColumns(fields, constraints); }
        | ( table_constraint[constraints] )+
          { r = CreateAlterAddConstraints(constraints); }
        )
      )
    | #("alter" c:IDENTIFIER r=alter_column_action[MakeFieldRef(c->getText())])
    | #("drop"
        ( d:IDENTIFIER ( b=drop_behavior )? { r = CreateAlterDropColumn(MakeFieldRef(d->getText()), b); }
        | "primary" { r = CreateAlterDropPrimary(); }
        | "index" x:IDENTIFIER { r = CreateAlterDropIndex(x->getText()); }
        | name=constraint_name { r = CreateAlterDropConstraint(name); }
        )
      )
    | #("change" o:IDENTIFIER f=column_definition[constraints]) { r = CreateAlterChange(o->getText(), f, constraints); }
    | #("modify" f=column_definition[constraints]) { r = CreateAlterModify(f, constraints); }
    | #("rename" n:IDENTIFIER) { r = CreateAlterRename(n->getText()); }
    ;

alter_column_action [smart_ptr<I_ENode> column] returns [smart_ptr<Node_AlterAction> r]
{ smart_ptr<I_ENode> d; }
    : #("set" d=default_clause) { r = CreateAlterSetDefault(column, d); }
    | r=drop_default_action[column]
    ;

// DROP DEFAULT leaves only its "drop".
drop_default_action [smart_ptr<I_ENode> column] returns [smart_ptr<Node_AlterAction> r]
    : "drop" { r = CreateAlterDropDefault(column); }
    ;

drop_table_statement returns [smart_ptr<I_SqlNode> r]
{ bool ifExists = false; u32 b = 0; }
    : #("drop" ( "exists" { ifExists = true; } )? t:IDENTIFIER ( b=drop_behavior )?)
      { r = CreateDropTable(t->getText(), b, ifExists); }
    ;

// CASCADE is 0, also when neither word is written.
drop_behavior returns [u32 r = 0]
    : "cascade" { r = 0; }
    | "restrict" { r = 1; }
    ;

drop_index_statement returns [smart_ptr<I_SqlNode> r]
    : #(DROP_INDEX i:IDENTIFIER t:IDENTIFIER) { r = CreateDropIndex(i->getText(), t->getText()); }
    ;

// Roles are not kept: both statements walk and build no node, so they are refused in their
// turn.
create_role_statement returns [smart_ptr<I_SqlNode> r]
    : #(ROLE_CREATE n:IDENTIFIER) { r = CreateRoleCreate(n->getText()); }
    ;

drop_role_statement returns [smart_ptr<I_SqlNode> r]
    : #(ROLE_DROP n:IDENTIFIER) { r = CreateRoleDrop(n->getText()); }
    ;
