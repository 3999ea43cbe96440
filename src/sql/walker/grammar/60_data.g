// ---------------------------------------------------------------- data-change statements
// INSERT, UPDATE, DELETE and the linking of records. The rules only build nodes; the nodes
// find their tables, columns and links when they are checked.

data_change_statement returns [smart_ptr<I_SqlNode> r]
    : r=update_statement
    | r=delete_statement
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
