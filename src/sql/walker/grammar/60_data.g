// ---------------------------------------------------------------- data-change statements
// INSERT, UPDATE, DELETE and the linking of records. The rules only build nodes; the nodes
// find their tables, columns and links when they are checked.

// ---------------------------------------------------------------- INSERT

insert_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<Node_Insert_Action> action; }
    : #(INSERT_INTO_TABLE name:IDENTIFIER action=insert_columns_and_source)
      { r = CreateInsert(name->getText(), action); }
    ;

insert_columns_and_source returns [smart_ptr<Node_Insert_Action> r]
{ smart_ptr<ColumnList> columns = MakeColumnList(); smart_ptr<I_SqlNode> q; }
    : "default" { r = CreateInsertDefault(); }
    | q=query_expression { r = CreateInsertSource(q); }
    | column_field_list[*columns] q=query_expression { r = CreateInsertColumnsSource(columns, q); }
    ;

// The column names of INSERT, each a field reference that the statement binds to its table.
column_field_list [ColumnList& columns]
    : #(COLUMN_NAME_LIST ( i:IDENTIFIER { AddColumnName(columns, i->getText()); } )+ )
    ;

// ---------------------------------------------------------------- UPDATE

update_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<ColumnList> columns = MakeColumnList(); smart_ptr<ValueRow> values = MakeValueRow();
  smart_ptr<I_ENode> where; }
    : #("update" name:IDENTIFIER set_clause_list[*columns, *values] ( where=search_condition )? )
      { r = CreateUpdate(name->getText(), columns, values, where); }
    ;

// The assignments in written order: the column list and the value list run in parallel.
set_clause_list [ColumnList& columns, ValueRow& values]
{ smart_ptr<I_ENode> v; }
    : #(SET_CLAUSE_LIST
        ( #(EQUAL c:IDENTIFIER { AddColumnName(columns, c->getText()); } v=update_source { values.AddItem(v); } ) )+
      )
    ;

update_source returns [smart_ptr<I_ENode> r]
    : "null" { r = make_counted<ENode_Null>(); }
    | "default" { r = make_counted<ENode_Default>(); }
    | r=value_expression
    ;

// ---------------------------------------------------------------- DELETE

delete_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<I_ENode> where; }
    : #("delete" name:IDENTIFIER
        ( where=search_condition { r = CreateDeleteSearched(name->getText(), where); }
        | { r = CreateDelete(name->getText()); }
        )
      )
    ;

// ---------------------------------------------------------------- LINK and UNLINK RECORDS

link_records_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<Node_Link_ListOfRecords> first(new Node_Link_ListOfRecords);
  smart_ptr<Node_Link_ListOfRecords> second(new Node_Link_ListOfRecords);
  bool each = false; std::string link; }
    : #("link" record_source[*first] t1:IDENTIFIER ( "each" { each = true; } )? record_source[*second]
        t2:IDENTIFIER ( "using" l:IDENTIFIER { link = l->getText(); } )? )
      { r = CreateLinkRecords(first, t1->getText(), second, t2->getText(), each, link); }
    ;

unlink_records_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<Node_Link_ListOfRecords> first(new Node_Link_ListOfRecords);
  smart_ptr<Node_Link_ListOfRecords> second(new Node_Link_ListOfRecords);
  bool each = false; std::string link; }
    : #("unlink" record_source[*first] t1:IDENTIFIER ( "each" { each = true; } )? record_source[*second]
        t2:IDENTIFIER ( "using" l:IDENTIFIER { link = l->getText(); } )? )
      { r = CreateUnlinkRecords(first, t1->getText(), second, t2->getText(), each, link); }
    ;

// One side's records: a query, or a run of record numbers and bound values.
record_source [Node_Link_ListOfRecords& list]
{ smart_ptr<I_SqlNode> q; smart_ptr<ValueRow> ids = MakeValueRow(); smart_ptr<I_ENode> id; }
    : q=query_expression { list.put_Subquery(q); }
    | ( id=bound_parameter { ids->AddItem(id); } )+ { list.put_ValueList(ids); }
    ;
