// ---------------------------------------------------------------- value expressions
// An expression arrives under EXPR with its operators as roots over their operands; the tree's
// shape already holds precedence and association.

value_expression returns [smart_ptr<I_ENode> r]
    : #(EXPR r=operator_expression)
    ;

// A run of binary operators is a tree that grows to the left, one level for each operator:
// its left edge is walked in a loop (see WalkOperatorChain), so that the walk's depth follows
// the nesting and not the length of the run.
operator_expression returns [smart_ptr<I_ENode> r]
{ DepthGuard depth(mDepth); smart_ptr<I_ENode> a; }
    : ( SHIFT_LEFT | SHIFT_RIGHT | PLUS | MINUS | CONCAT | STAR | SLASH | PERCENT )
      { r = WalkOperatorChain(operator_expression_AST_in); }
    | #(UNARY_MINUS a=function_or_primary) { r = MakeNegation(a); }
    | r=function_or_primary
    ;

function_or_primary returns [smart_ptr<I_ENode> r]
    : r=non_xml_value
    | xml_value_function { RefuseXmlValue(); }
    ;

// A value that is no XML call.
non_xml_value returns [smart_ptr<I_ENode> r]
    : r=function_call
    | r=length_and_position_function
    | r=string_function
    | r=primary_value
    ;

// name(arguments): the arguments are built first, then the function is found by its name.
function_call returns [smart_ptr<I_ENode> r]
{ smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments = MakeNodeList(); smart_ptr<I_ENode> e; }
    : #(FUNC n:IDENTIFIER ( e=value_expression { arguments->AddItem(e); } )* )
      { r = MakeFunctionCall(n->getText(), arguments); }
    ;

// ---------------------------------------------------------------- primaries

primary_value returns [smart_ptr<I_ENode> r]
{ DepthGuard depth(mDepth); smart_ptr<I_ENode> t; smart_ptr<Node_QueryExpr> q; }
    : r=unsigned_value_specification
    | t=truth_value { r = TruthAsInteger(t); }
    | r=column_reference
    | r=case_expression
    | r=if_function
    | r=cast_expression
    | r=set_function_specification
    | r=value_expression
    | q=query_expression { r = make_counted<ENode_QExpr>(q); }
    ;

// (f), (t f), (t f g), (f -> g), ("new" f), ("old" f).
column_reference returns [smart_ptr<I_ENode> r]
{ ColumnPath path; }
    : #(COLUMN_REFERENCE
        ( "new" n:IDENTIFIER { r = MakeFieldRefFlag(n->getText(), true); }
        | "old" o:IDENTIFIER { r = MakeFieldRefFlag(o->getText(), false); }
        | a:IDENTIFIER { path.AddName(a->getText()); }
          ( ( b:IDENTIFIER { path.AddName(b->getText()); } )+
          | ( ARROW c:IDENTIFIER { path.AddPointedName(c->getText()); } )+
          )?
          { r = path.Build(mInTrigger, mNewAlias, mOldAlias); }
        )
      )
    ;

// The columns of a list, each as a field reference, appended to `list`.
field_reference_list [ArrayOfSmartPtrs<I_ENode>& list]
    : #(COLUMN_NAME_LIST ( i:IDENTIFIER { list.AddItem(MakeFieldRef(i->getText())); } )+ )
    ;

table_dot_column_list returns [smart_ptr<ArrayOfSmartPtrs<I_ENode>> r = MakeNodeList()]
{ smart_ptr<I_ENode> e; }
    : #(TABLE_DOT_COLUMN_LIST ( e=table_dot_column { r->AddItem(e); } )+ )
    ;

// ---------------------------------------------------------------- CASE, COALESCE, NULLIF, IF

case_expression returns [smart_ptr<I_ENode> r]
{ smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments = MakeNodeList(); smart_ptr<I_ENode> a, b; }
    : #("case" ( r=simple_case | r=searched_case ) )
    | #("coalesce" ( a=value_expression { arguments->AddItem(a); } )* ) { r = make_counted<ENode_Func_Coalesce>(arguments); }
    | #("nullif" a=value_expression b=value_expression) { r = make_counted<ENode_Func_NullIf>(a, b); }
    ;

// The clauses are handed to the node together: one at a time would copy its parts each time.
simple_case returns [smart_ptr<ENode_Func_SimpleCase> r = make_counted<ENode_Func_SimpleCase>()]
{ smart_ptr<I_ENode> e; std::vector<smart_ptr<I_ENode>> whens, thens; }
    : e=value_expression { r->put_Operand(e); }
      ( simple_when_clause[whens, thens] )+ { r->AddClauses(whens, thens); }
      ( e=value_or_null { r->put_Else(e); } )?
    ;

simple_when_clause [std::vector<smart_ptr<I_ENode>>& whens, std::vector<smart_ptr<I_ENode>>& thens]
{ smart_ptr<I_ENode> w, t; }
    : #("when" w=value_expression t=value_or_null) { whens.push_back(w); thens.push_back(t); }
    ;

searched_case returns [smart_ptr<ENode_Func_SearchedCase> r = make_counted<ENode_Func_SearchedCase>()]
{ smart_ptr<I_ENode> e; std::vector<smart_ptr<I_ENode>> whens, thens; }
    : ( searched_when_clause[whens, thens] )+ { r->AddClauses(whens, thens); }
      ( e=value_or_null { r->put_Else(e); } )?
    ;

searched_when_clause [std::vector<smart_ptr<I_ENode>>& whens, std::vector<smart_ptr<I_ENode>>& thens]
{ smart_ptr<I_ENode> c, t; }
    : #("when" c=search_condition t=value_or_null) { whens.push_back(c); thens.push_back(t); }
    ;

// IF(c, a, b) is four siblings: the "if" node, the condition and the two values.
if_function returns [smart_ptr<I_ENode> r]
{ smart_ptr<I_ENode> c, a, b; }
    : "if" c=search_condition a=value_expression b=value_expression { r = make_counted<ENode_Func_If>(c, a, b); }
    ;

// ---------------------------------------------------------------- data types, CAST, strings

data_type returns [smart_ptr<ENode_TypeDef> r = MakeTypeDef()]
    : #(DATA_TYPE code:. { SetTypeCode(*r, code); } ( type_modifier[*r] )* )
    ;

cast_target returns [smart_ptr<ENode_TypeDef> r]
    : r=data_type
    ;

cast_expression returns [smart_ptr<I_ENode> r]
{ smart_ptr<I_ENode> operand; smart_ptr<ENode_TypeDef> type; }
    : #("cast" operand=cast_operand type=cast_target) { r = MakeCast(operand, type); }
    ;

string_function returns [smart_ptr<I_ENode> r]
{ smart_ptr<I_ENode> a, b, c; u32 code = kOperatorTrimBoth; }
    : #("substring" a=value_expression b=value_expression ( c=value_expression )? )
      { r = MakeSubStr(kOperatorSubstring, a, b, c); }
    | #("upper" a=value_expression) { r = MakeUnaryFunc(kOperatorUpper, a); }
    | #("lower" a=value_expression) { r = MakeUnaryFunc(kOperatorLower, a); }
    | #("trim" ( code=trim_specification )? #(TRIM_ARGS a=value_expression ( b=value_expression )? ) )
      { r = MakeBinaryFunc(code, a, b); }
    ;

// ---------------------------------------------------------------- XML functions
// No XML value is built: XMLELEMENT and XMLFOREST are refused wherever they stand, in a select
// list as in an operand, before anything of them is walked. XMLAGG is the set functions' to
// refuse.
xml_value_function
    : "xmlelement"
    | "xmlforest"
    ;
