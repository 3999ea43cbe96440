// ---------------------------------------------------------------- queries
// A query statement is its QUERY_EXPRESSION followed by the ORDER BY and LIMIT nodes; WITH
// holds a named query and the statement that uses it.

query_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<Node_QueryExpr> q; smart_ptr<OrderByList> o; u32 limit = Node_Select::kNoLimit; u32 offset = 0; }
    : q=query_expression ( o=order_by_clause )? ( limit_clause[limit, offset] )?
      { r = CreateSelect(q, o, limit, offset); }
    ;

with_statement returns [smart_ptr<I_SqlNode> r]
    : #("with" r=with_query)
    ;

// The name, its columns, the named query, then the statement that uses it.
with_query returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<ColumnName_List> c; smart_ptr<Node_QueryExpr> d; smart_ptr<I_SqlNode> b; }
    : n:IDENTIFIER c=column_name_list d=query_expression b=query_statement
      { r = CreateQueryWith(n->getText().c_str(), c, d, b); }
    ;

query_expression returns [smart_ptr<Node_QueryExpr> r]
{ DepthGuard depth(mDepth); }
    : #(QUERY_EXPRESSION r=query_expression_body)
    ;

// One query primary, or (in the set operations' alternatives) an operation over two bodies.
query_expression_body returns [smart_ptr<Node_QueryExpr> r]
{ DepthGuard depth(mDepth); smart_ptr<Node_QueryValues::Rows> rows; smart_ptr<Node_TableRef> t; }
    : r=query_set_operation
    | #("values" rows=table_value_constructor) { r = CreateQueryValues(rows); }
    | #("table" n:IDENTIFIER) { r = CreateQueryTable(n->getText().c_str()); }
    | r=query_select
    | t=table_reference { r = CreateQueryTRef(t); }
    ;

query_select returns [smart_ptr<Node_QueryExpr> r]
{ bool all = true; smart_ptr<Node_SelectList> s; smart_ptr<VariableName_List> v; smart_ptr<Node_TableExpr> e; bool pivot = false; }
    : #("select" ( all=set_quantifier )? s=select_list ( "into" v=variable_name_list )?
        ( e=table_expression ( PIVOT_FLAG { pivot = true; } )? )? )
      { r = CreateQuerySelect(s, e, all, v); MarkPivot(r, pivot); }
    ;

table_value_constructor returns [smart_ptr<Node_QueryValues::Rows> r = MakeValueRows()]
{ smart_ptr<ENodeRow> row; }
    : #(TABLE_VALUE_CONSTRUCTOR ( { row = MakeNodeList(); } row_value_constructor[*row] { r->AddItem(row); } )+ )
    ;

// ---------------------------------------------------------------- select lists

select_list returns [smart_ptr<Node_SelectList> r]
{ smart_ptr<SelectElementList> elements = MakeSelectElements(); }
    : #(SELECT_LIST ( select_element_list[*elements] )* )
      { r = CreateSelectList(elements); }
    ;

// Appends the element's column.
select_element_list [SelectElementList& elements]
{ smart_ptr<I_ENode> x; std::string a; }
    : #(SELECT_ELEM_LIST
        ( STAR { elements.AddItem(CreateSelectListElemStar()); }
        | DOUBLE_STAR { elements.AddItem(CreateSelectListElemDoubleStar()); }
        | "null" ( a=alias )? { elements.AddItem(CreateSelectListElemNull(a)); }
        | t:IDENTIFIER ( STAR { elements.AddItem(CreateSelectListElemTableStar(t->getText())); }
                       | DOUBLE_STAR { elements.AddItem(CreateSelectListElemTableDoubleStar(t->getText())); } )
        | x=value_expression ( a=alias )? { elements.AddItem(CreateSelectListElemExpr(x, a)); }
        )
      )
    ;

alias returns [std::string r]
    : i:IDENTIFIER { r = i->getText(); }
    | s:CONST_STR { r = s->getText(); }
    ;

// ---------------------------------------------------------------- FROM, WHERE, GROUP BY, HAVING

table_expression returns [smart_ptr<Node_TableExpr> r]
{ smart_ptr<TableRefList> f = MakeTableRefs(); smart_ptr<Node_TableRef> t; smart_ptr<I_ENode> w, h;
  smart_ptr<Node_TableExpr::ExpressionList> g; }
    : #("from" ( t=table_reference { f->AddItem(t); } )+ )
      ( #("where" w=search_condition) )?
      ( g=group_by_clause )?
      ( #("having" h=search_condition) )?
      { r = CreateTableExpr(f, w, g, h); }
    ;

// A table, a view, the WITH query or a subquery, with its correlation name.
non_join_table returns [smart_ptr<Node_TableRef> r]
{ smart_ptr<Node_QueryExpr> q; std::string a; }
    : #(NON_JOIN_TABLE
        ( q=query_expression ( a=correlation_name )? { r = CreateTableNonJoin(q, a); }
        | n:IDENTIFIER ( a=correlation_name )? { r = CreateTableNonJoinByName(n->getText(), a); }
        )
      )
    ;

table_reference returns [smart_ptr<Node_TableRef> r]
{ DepthGuard depth(mDepth); smart_ptr<Node_TableRef> left, right;
  smart_ptr<Node_JoinSpec> spec; bool natural = false; u32 kind = kJoinInner; }
    : r=non_join_table
    | #("join" left=table_reference right=table_reference ( spec=join_specification[left, right] )?
        ( "natural" { natural = true; } )? ( kind=join_type )? )
      { r = CreateTableJoin(left, right, spec, natural, kind); }
    | r=pivot_table
    ;

join_specification [const smart_ptr<Node_TableRef>& left, const smart_ptr<Node_TableRef>& right]
    returns [smart_ptr<Node_JoinSpec> r]
{ smart_ptr<I_ENode> c; smart_ptr<ColumnName_List> u; }
    : #("on" ( l:IDENTIFIER { r = CreateJoinOnLink(l->getText()); } | c=search_condition { r = CreateJoinSpec(c); } ) )
    | #("using" u=column_name_list) { r = CreateJoinUsingCondition(left, right, u); }
    ;

join_type returns [u32 r = kJoinInner]
    : "inner"
    | "left" { r = kJoinLeftOuter; }
    | "right" { r = kJoinRightOuter; }
    | "full" { r = kJoinFullOuter; }
    ;

correlation_name returns [std::string r]
    : i:IDENTIFIER { r = i->getText(); }
    ;

group_by_clause returns [smart_ptr<Node_TableExpr::ExpressionList> r = MakeNodeList()]
{ smart_ptr<I_ENode> c; }
    : #("group" ( c=column_reference { r->AddItem(c); } )+ )
    ;

// ---------------------------------------------------------------- ORDER BY and LIMIT

// Each key is a column or a select-list position, then its direction and its NULLS mark.
order_by_clause returns [smart_ptr<OrderByList> r = MakeOrderByList()]
{ smart_ptr<I_ENode> k; bool ascending = true; ENullsPlace nulls = ENullsPlace::kLowest; }
    : #("order"
        ( ( k=column_reference | p:UINT { k = MakeFieldRefAlt(ParseSortPosition(p->getText())); } )
          ( "asc" | "desc" { ascending = false; } )?
          ( NULLS_ORDER_FIRST { nulls = ENullsPlace::kFirst; } | "last" { nulls = ENullsPlace::kLast; } )?
          { r->AddItem(CreateSelectOrderByElem(k, ascending, nulls)); ascending = true; nulls = ENullsPlace::kLowest; }
        )+
      )
    ;

// LIMIT n, LIMIT n OFFSET m, or LIMIT m, n.
limit_clause [u32& limit, u32& offset]
    : #("limit" a:UINT { limit = ParseLimitNumber(a->getText()); }
        ( b:UINT { offset = limit; limit = ParseLimitNumber(b->getText()); }
        | "offset" c:UINT { offset = ParseLimitNumber(c->getText()); }
        )?
      )
    ;

// ---------------------------------------------------------------- views

// The view keeps the text of its own statement.
create_view_statement returns [smart_ptr<I_SqlNode> r]
{ bool replace = false; smart_ptr<ColumnName_List> c; smart_ptr<Node_QueryExpr> q; }
    : #(CREATE_VIEW ( "replace" { replace = true; } )? n:IDENTIFIER ( c=column_name_list )? q=query_expression )
      { r = CreateViewDef(n->getText(), c, q, replace, mStatementStart, mStatementEnd); }
    ;

drop_view_statement returns [smart_ptr<I_SqlNode> r]
{ bool ifExists = false; smart_ptr<ViewName_List> names; u32 behavior = 0; }
    : #(DROP_VIEW ( "exists" { ifExists = true; } )? names=view_name_list
        ( "cascade" | "restrict" { behavior = 1; } )? )
      { r = CreateViewDrop(names, behavior, ifExists); }
    ;
