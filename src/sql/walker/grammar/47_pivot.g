// ---------------------------------------------------------------- pivots

// source PIVOT (aggregate FOR column IN (names)) AS alias: the pivot node wraps what stands
// before it, so a chain of pivots nests to the left.
pivot_table returns [smart_ptr<Node_TableRef> r]
{ DepthGuard depth(mDepth); smart_ptr<Node_TableRef> s; smart_ptr<I_ENode> a; smart_ptr<ColumnName_List> v; std::string n; }
    : #("pivot" s=table_reference a=set_function_specification c:IDENTIFIER v=column_name_list n=correlation_name)
      { r = CreateTablePivot(s, a, c->getText(), v, n); }
    ;
