// ---------------------------------------------------------------- stored procedures
// CREATE and DROP PROCEDURE, CALL, and the statements of procedure and trigger bodies. A body
// is a BEGIN ... END block; every statement list inside it (a branch, a loop body, a handler
// clause) is a block of its own, whose upper block is the block that holds its statement.

create_procedure_statement returns [smart_ptr<I_SqlNode> r]
{ bool orReplace = false; smart_ptr<ParameterList> parameters = MakeParameterList(); smart_ptr<ENode_ParameterDef> p; smart_ptr<Node_Block> body; }
    : #(root:CREATE_PROCEDURE ( "replace" { orReplace = true; } )? n:IDENTIFIER
        ( p=procedure_parameter { parameters->AddItem(p); } )*
        body=compound_statement[nullptr] )
      { r = MakeProcedureDef(n->getText(), orReplace, parameters, body, mText, root); }
    ;

// [IN | OUT | INOUT] name type; a parameter without a mode has mode 0.
procedure_parameter returns [smart_ptr<ENode_ParameterDef> r]
{ u32 mode = kModeNone; smart_ptr<ENode_TypeDef> type; }
    : ( "in" { mode = kModeIn; } | "out" { mode = kModeOut; } | "inout" { mode = kModeInOut; } )?
      n:IDENTIFIER type=data_type
      { r = MakeParameter(n->getText(), type, mode); }
    ;

drop_procedure_statement returns [smart_ptr<I_SqlNode> r]
{ bool ifExists = false; }
    : #(DROP_PROCEDURE ( "exists" { ifExists = true; } )? n:IDENTIFIER)
      { r = CreateProcedureDropDef(n->getText(), ifExists); }
    ;

call_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments = MakeNodeList(); smart_ptr<I_ENode> e; }
    : #("call" n:IDENTIFIER ( e=value_expression { arguments->AddItem(e); } )* )
      { r = CreateCallProcedureDef(n->getText(), arguments); }
    ;

// SET target = value and SET names = query: no root of their own, the two parts stand side by
// side.
assignment_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<I_ENode> target; smart_ptr<I_ENode> value; smart_ptr<VariableName_List> names; smart_ptr<Node_QueryExpr> query; }
    : target=column_reference value=value_or_null { r = CreateAssignStatementDef(target, value); }
    | names=variable_name_list query=query_expression { r = CreateAssignCursorDef(names, CreateSelect(query, nullptr, Node_Select::kNoLimit, 0)); }
    ;

// ---------------------------------------------------------------- blocks

// BEGIN ... [EXCEPTION ...] END. The handler clauses see this block's variables and cursors,
// so their statement lists hang under it. A block without an upper block is a body, which sees
// no labels from outside.
compound_statement [Node_Block* upper] returns [smart_ptr<Node_Block> r]
{ DepthGuard depth(mDepth); StatementLabels::Body body(mLabels, upper == nullptr); smart_ptr<Node_EcxeptionWhen> handler; }
    : #("begin" r=procedure_statement_list[upper] { r->put_RealBlock(true); }
        ( handler=exception_handler_list[r.get()] { r->put_ExceptionHandler(handler); } )?
        { ExpectEnd(_t); } )
    ;

procedure_statement_list [Node_Block* upper] returns [smart_ptr<Node_Block> r = MakeBlock(upper)]
{ DepthGuard depth(mDepth); smart_ptr<SqlNodeList> list = MakeSqlNodeList(); smart_ptr<I_SqlNode> s; }
    : ( s=procedure_statement[*list, r.get()] { AddStatement(*list, s); s = nullptr; } )*
      { r->put_Statements(list); }
    ;

procedure_statement [SqlNodeList& list, Node_Block* block] returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<Node_Block> inner; }
    : r=declare_cursor
    | declare_variable_statement[list]
    | r=raise_error_statement
    | r=control_statement[block]
    | inner=compound_statement[block] { r = smart_ptr<I_SqlNode>(inner.get()); }
    | r=labeled_statement[list, block]
    | r=open_statement
    | r=close_statement
    | r=fetch_statement
    | { int root = _t->getType(); } r=statement { r = BodyStatement(r, root); }
    ;

// label: statement. While the statement is walked, LEAVE and ITERATE inside it may name the label.
labeled_statement [SqlNodeList& list, Node_Block* block] returns [smart_ptr<I_SqlNode> r]
{ StatementLabels::Scope scope(mLabels); }
    : #(COLON l:IDENTIFIER { scope.Enter(l->getText(), _t); } r=procedure_statement[list, block])
      { PutLabel(r, l->getText()); }
    ;

// DECLARE names type [DEFAULT value]: one declaration for each name, in the list where the
// DECLARE stands.
declare_variable_statement [SqlNodeList& list]
{ smart_ptr<ENode_TypeDef> type; smart_ptr<I_ENode> value; }
    : #(DECLARE_VARIABLE type=data_type ( value=default_clause )?
        #(VARIABLE_NAME_LIST ( n:IDENTIFIER { AddVariableDef(list, n->getText(), type, value); } )+ ) )
    ;

exception_handler_list [Node_Block* owner] returns [smart_ptr<Node_EcxeptionWhen> r = MakeHandler()]
{ smart_ptr<ErrorCodeName_List> codes; smart_ptr<Node_Block> body; }
    : #("exception"
        ( "when" { codes = MakeCodeList(); } ( c:EXCEPTION_ERRORCODE { AddCode(*codes, c->getText()); } )+
          body=procedure_statement_list[owner] { r->AddErrorCodeList(codes); r->AddHandlerBody(smart_ptr<I_SqlNode>(body.get())); } )+
        ( "others" body=procedure_statement_list[owner] { r->put_Others(smart_ptr<I_SqlNode>(body.get())); } )?
        { ExpectEnd(_t); } )
    ;

// DECLARE name CURSOR FOR query, with the query's ORDER BY and LIMIT.
declare_cursor returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<I_SqlNode> query; }
    : #(DECLARE_CURSOR n:IDENTIFIER query=query_statement) { r = MakeCursorDef(n->getText(), query); }
    ;

raise_error_statement returns [smart_ptr<I_SqlNode> r]
{ std::string message; }
    : #(RAISE_ERROR c:EXCEPTION_ERRORCODE ( m:CONST_STR { message = m->getText(); } )? )
      { r = CreateRaiseError(c->getText(), message); }
    ;

// ---------------------------------------------------------------- control statements

control_statement [Node_Block* block] returns [smart_ptr<I_SqlNode> r]
    : r=if_statement[block]
    | r=case_statement[block]
    | r=while_statement[block]
    | r=repeat_statement[block]
    | r=loop_statement[block]
    | r=iterate_statement
    | r=leave_statement
    ;

if_statement [Node_Block* block] returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<Node_If> node = MakeIf(); r = smart_ptr<I_SqlNode>(node.get()); smart_ptr<I_ENode> c; smart_ptr<Node_Block> b; }
    : #("if" c=search_condition b=procedure_statement_list[block] { AddBranch(*node, c, b); }
        ( "elseif" c=search_condition b=procedure_statement_list[block] { AddBranch(*node, c, b); } )*
        ( "else" b=procedure_statement_list[block] { AddElseBranch(*node, b); } )?
        { ExpectEnd(_t); } )
    ;

// Both forms of CASE are an IF chain; the simple form compares its operand with each value.
case_statement [Node_Block* block] returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<Node_If> node = MakeIf(); r = smart_ptr<I_SqlNode>(node.get()); smart_ptr<I_ENode> c; smart_ptr<I_ENode> o; smart_ptr<I_ENode> v; smart_ptr<Node_Block> b; }
    : #(CASE_SEARCHED
        ( "when" c=search_condition b=procedure_statement_list[block] { AddBranch(*node, c, b); } )+
        ( "else" b=procedure_statement_list[block] { AddElseBranch(*node, b); } )?
        { ExpectEnd(_t); } )
    | #(CASE_SIMPLE o=value_expression
        ( "when" v=value_expression b=procedure_statement_list[block] { AddBranch(*node, MakeCaseCondition(o, v), b); } )+
        ( "else" b=procedure_statement_list[block] { AddElseBranch(*node, b); } )?
        { ExpectEnd(_t); } )
    ;

while_statement [Node_Block* block] returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<I_ENode> c; smart_ptr<Node_Block> b; }
    : #("while" c=search_condition b=procedure_statement_list[block] { ExpectEnd(_t); })
      { r = MakeWhile(c, b); }
    ;

repeat_statement [Node_Block* block] returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<I_ENode> c; smart_ptr<Node_Block> b; }
    : #("repeat" b=procedure_statement_list[block] c=search_condition { ExpectEnd(_t); })
      { r = MakeRepeat(b, c); }
    ;

loop_statement [Node_Block* block] returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<Node_Block> b; }
    : #("loop" b=procedure_statement_list[block] { ExpectEnd(_t); })
      { r = MakeLoop(b); }
    ;

iterate_statement returns [smart_ptr<I_SqlNode> r]
{ std::string label; }
    : #("iterate" ( i:IDENTIFIER { label = i->getText(); } )? )
      { mLabels.CheckTarget(RunSignal::kIterate, label); r = MakeIterate(label); }
    ;

leave_statement returns [smart_ptr<I_SqlNode> r]
{ std::string label; }
    : #("leave" ( i:IDENTIFIER { label = i->getText(); } )? )
      { mLabels.CheckTarget(RunSignal::kLeave, label); r = MakeLeave(label); }
    ;

// ---------------------------------------------------------------- cursors

open_statement returns [smart_ptr<I_SqlNode> r]
    : #("open" n:IDENTIFIER) { r = MakeCursorOpen(n->getText()); }
    ;

close_statement returns [smart_ptr<I_SqlNode> r]
    : #("close" n:IDENTIFIER) { r = MakeCursorClose(n->getText()); }
    ;

fetch_statement returns [smart_ptr<I_SqlNode> r]
{ u32 orientation = Node_CursorFetch::kNone; i32 count = -1; smart_ptr<VariableName_List> into; }
    : #("fetch" ( orientation=fetch_orientation[count] )? n:IDENTIFIER into=variable_name_list)
      { r = MakeCursorFetch(n->getText(), orientation, count, into); }
    ;

fetch_orientation [i32& count] returns [u32 r = Node_CursorFetch::kNone]
    : "next" { r = Node_CursorFetch::kNext; }
    | "prior" { r = Node_CursorFetch::kPrior; }
    | "first" { r = Node_CursorFetch::kFirst; }
    | "last" { r = Node_CursorFetch::kLast; }
    | "absolute" a:UINT { r = Node_CursorFetch::kAbsolute; count = ReadFetchCount(a->getText()); }
    | "relative" b:UINT { r = Node_CursorFetch::kRelative; count = ReadFetchCount(b->getText()); }
    | "forward" { r = Node_CursorFetch::kForward; }
    | "backward" { r = Node_CursorFetch::kBackward; }
    ;
