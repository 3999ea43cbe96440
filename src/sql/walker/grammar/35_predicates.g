// ---------------------------------------------------------------- search conditions
// OR over AND over NOT over IS over the predicate; every level keeps its root, also over one
// child. Chains are flat: a OR b OR c is one OR of three operands.

search_condition returns [smart_ptr<I_ENode> r]
{ DepthGuard depth(mDepth); JunctionOperands operands; smart_ptr<I_ENode> t; }
    : #(SEARCH_CONDITION ( t=boolean_term { operands.Add(t); } )* ) { r = operands.Make(true); }
    ;

boolean_term returns [smart_ptr<I_ENode> r]
{ JunctionOperands operands; smart_ptr<I_ENode> f; }
    : #(PRED_BOOL_TERM ( f=boolean_factor { operands.Add(f); } )* ) { r = operands.Make(false); }
    ;

boolean_factor returns [smart_ptr<I_ENode> r]
{ smart_ptr<I_ENode> t; }
    : #(PRED_BOOL_FACTOR
        ( r=boolean_test
        | "not" t=boolean_test { r = MakeNot(t); }
        )
      )
    ;

boolean_test returns [smart_ptr<I_ENode> r]
{ smart_ptr<I_ENode> p, v; bool isNot = false; }
    : #(PRED_BOOL_TEST p=predicate { r = p; }
        ( "is" ( "not" { isNot = true; } )? v=truth_value { r = MakeTruthTest(p, v, isNot); } )?
      )
    ;

// ---------------------------------------------------------------- predicates

predicate returns [smart_ptr<I_ENode> r]
{
    smart_ptr<ENodeRow> left = MakeNodeList(), second = MakeNodeList(), third;
    smart_ptr<I_ENode> a, b, c;
    smart_ptr<Node_QueryExpr> query;
    bool isNot = false, isUnique = false;
    i32 op = 0, quantity = 0;
}
    : #(COMPARE op=comparison_operator row_value_constructor[*left]
        ( row_value_constructor[*second] { r = CreateRowComparePredicate(left, second, op); }
        | quantity=quantifier query=query_expression { r = CreateRowQuantCmpPredicate(left, query, op, quantity); }
        )
      )
    | #("between" row_value_constructor[*left] ( "not" { isNot = true; } )?
        row_value_constructor[*second] { third = MakeNodeList(); } row_value_constructor[*third])
      { r = CreateRowBetweenPredicate(left, second, third, isNot); }
    | #("in" row_value_constructor[*left] ( "not" { isNot = true; } )?
        #(IN_PREDICATE
          ( query=query_expression { r = CreateInSubqueryPredicate(left, query, isNot); }
          | ( in_list_element[*second, left->get_Count()] )* { r = CreateRowInPredicate(left, second, isNot); }
          )
        )
      )
    | #("like" a=value_expression ( "not" { isNot = true; } )? b=value_expression ( c=value_expression )? )
      { r = MakeLike(a, b, c, isNot); }
    | #(REGEX a=value_expression ( "not" { isNot = true; } )? b=value_expression) { r = MakeRegex(a, b, isNot); }
    | #("null" row_value_constructor[*left] ( "not" { isNot = true; } )? )
      { r = CreateRowIsNullPredicate(left, isNot); }
    | #("exists" query=query_expression) { r = make_counted<ENode_Pred_Exists>(query); }
    | #("unique" query=query_expression) { r = make_counted<ENode_Pred_Unique>(query); }
    | #("match" row_value_constructor[*left] ( "unique" { isUnique = true; } )?
        ( "partial" { op = 1; } | "full" { op = 2; } )? query=query_expression)
      { r = CreateMatchPredicate(left, query, isUnique, op); }
    | "overlaps" { RefuseOverlaps(); }
    | r=search_condition
    | a=value_expression { r = MakeValueCondition(a); }
    | "false" { r = MakeTruthValue(ENode_Truth_Value::kFalse); }
    ;

comparison_operator returns [i32 r = 0]
    : LESS { r = kCompareLess; }
    | LESS_EQUAL { r = kCompareLessOrEqual; }
    | NOT_EQUAL { r = kCompareNotEqual; }
    | BANG_EQUAL { r = kCompareNotEqual; }
    | GREATER_EQUAL { r = kCompareGreaterOrEqual; }
    | GREATER { r = kCompareGreater; }
    | EQUAL { r = kCompareEqual; }
    | STAR_EQUAL { r = kCompareLeftOuter; }
    | EQUAL_STAR { r = kCompareRightOuter; }
    | STAR_EQUAL_STAR { r = kCompareFullOuter; }
    ;

// "all" 0, "some" 1, "any" 2.
quantifier returns [i32 r = 0]
    : "all" { r = 0; }
    | "some" { r = 1; }
    | "any" { r = 2; }
    ;

// One listed value or row of an IN list, appended to `values`; `width` is the tested row's.
in_list_element [ENodeRow& values, u32 width]
{ smart_ptr<ENodeRow> listed = MakeNodeList(); smart_ptr<I_ENode> e; }
    : row_value_constructor[*listed] { AppendInListRow(values, *listed, width); }
    | e=value_expression { listed->AddItem(e); AppendInListRow(values, *listed, width); }
    ;

// ---------------------------------------------------------------- row values
// The elements of one row value, appended to `row` in order: a plain value is a row of one.

row_value_constructor [ENodeRow& row]
{ smart_ptr<I_ENode> e; }
    : #(ROW_EXPR
        ( #(ROW_ELEM_LIST ( e=row_element { row.AddItem(e); } )+ )
        | e=row_element { row.AddItem(e); }
        )
      )
    ;

row_element returns [smart_ptr<I_ENode> r]
    : r=value_expression
    | "null" { r = make_counted<ENode_Null>(); }
    | "default" { r = make_counted<ENode_Default>(); }
    ;
