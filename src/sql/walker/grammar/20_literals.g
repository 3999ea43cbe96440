// ---------------------------------------------------------------- literals and constants
// Constants are leaves whose text is the constant as written. Numbers are read whole and in
// decimal; dates and times keep their text until the expression is prepared, when the
// database's format reads it.

general_literal returns [smart_ptr<I_ENode> r]
    : s:CONST_STR { r = make_counted<ENode_Str>(s->getText()); }
    | CONST_STR_HEX { RefuseHexLiteral(); }
    | d:CONST_DATE { r = MakeDateLiteral(d->getText()); }
    | t:CONST_TIME { r = MakeTimeLiteral(t->getText()); }
    | dt:CONST_DATETIME { r = MakeDateTimeLiteral(dt->getText()); }
    | ts:CONST_TIMESTAMP { r = MakeDateTimeLiteral(ts->getText()); }
    ;

unsigned_numeric_literal returns [smart_ptr<I_ENode> r]
    : u:CONST_UINT { r = MakeIntegerLiteral(u->getText(), false); }
    | f:CONST_DOUBLE { r = MakeDoubleLiteral(f->getText(), false); }
    ;

// Also the plain numbers; a minus sign reaches the walker as the type of the leaf.
negative_numeric_literal returns [smart_ptr<I_ENode> r]
    : r=unsigned_numeric_literal
    | u:CONST_NEG_UINT { r = MakeIntegerLiteral(u->getText(), true); }
    | f:CONST_NEG_DOUBLE { r = MakeDoubleLiteral(f->getText(), true); }
    ;

unsigned_literal returns [smart_ptr<I_ENode> r]
    : r=unsigned_numeric_literal
    | r=general_literal
    ;

general_value_specification returns [smart_ptr<I_ENode> r]
    : b:BINDING { r = CreateConstBind(ParameterNumber(b->getText())); }
    | "user" { r = make_counted<ENode_User>(); }
    | "current_user" { r = make_counted<ENode_Current_User>(); }
    | "session_user" { r = make_counted<ENode_Session_User>(); }
    | "system_user" { r = make_counted<ENode_System_User>(); }
    | "value" { r = make_counted<ENode_Value>(); }
    ;

unsigned_value_specification returns [smart_ptr<I_ENode> r]
    : r=unsigned_literal
    | r=general_value_specification
    ;

// A record of LINK RECORDS or UNLINK RECORDS: its number or a parameter.
bound_parameter returns [smart_ptr<I_ENode> r]
    : u:UINT { r = MakeIntegerLiteral(u->getText(), false); }
    | b:BINDING { r = CreateConstBind(ParameterNumber(b->getText())); }
    ;

datetime_value_function returns [smart_ptr<I_ENode> r]
    : "current_date" { r = make_counted<ENode_Current_Date>(); }
    | "current_time" { r = make_counted<ENode_Current_Time>(); }
    | "current_timestamp" { r = make_counted<ENode_Current_TimeStamp>(); }
    ;

// AT, STARTS and ENDS of an event schedule.
timestamp_value returns [smart_ptr<I_ENode> r]
    : ts:CONST_TIMESTAMP { r = MakeDateTimeLiteral(ts->getText()); }
    | r=datetime_value_function
    ;

truth_value returns [smart_ptr<I_ENode> r]
    : "true" { r = MakeTruthValue(ENode_Truth_Value::kTrue); }
    | "false" { r = MakeTruthValue(ENode_Truth_Value::kFalse); }
    | "unknown" { r = MakeTruthValue(ENode_Truth_Value::kUnknown); }
    ;

// The result of a WHEN or an ELSE, and the operand of CAST.
value_or_null returns [smart_ptr<I_ENode> r]
    : r=value_expression
    | "null" { r = make_counted<ENode_Null>(); }
    ;

cast_operand returns [smart_ptr<I_ENode> r]
    : r=value_or_null
    ;

// ---------------------------------------------------------------- column defaults, intervals

default_literal returns [smart_ptr<I_ENode> r]
    : r=negative_numeric_literal
    | r=general_literal
    ;

default_clause returns [smart_ptr<I_ENode> r]
    : #("default"
        ( r=default_literal
        | r=datetime_value_function
        | "user" { r = make_counted<ENode_User>(); }
        | "current_user" { r = make_counted<ENode_Current_User>(); }
        | "session_user" { r = make_counted<ENode_Session_User>(); }
        | "system_user" { r = make_counted<ENode_System_User>(); }
        | "null" { r = make_counted<ENode_Null>(); }
        )
      )
    ;

// The amount and its unit are siblings. `event` names the event whose schedule holds it.
time_interval [const std::string& event] returns [smart_ptr<I_ENode> r]
{ i32 unit = 0; }
    : n:UINT unit=interval_unit { r = MakeTimeInterval(n->getText(), unit, event); }
    ;

// Units are words, not keywords: any identifier reaches here, and only the seven units pass.
interval_unit returns [i32 r = 0]
    : i:IDENTIFIER { r = IntervalUnitOf(i); }
    ;

// ---------------------------------------------------------------- small forms

table_dot_column returns [smart_ptr<I_ENode> r]
    : #(TABLE_DOT_COLUMN t:IDENTIFIER c:IDENTIFIER) { r = MakeFieldRefByName(t->getText(), c->getText()); }
    ;

type_modifier [ENode_TypeDef& type]
    : m:MAX_LENGTH { type.length = ReadTypeLength(type.type, m->getText()); }
    | p:PRECISION { type.precision = ReadPrecisionNumber(p->getText()); }
    | s:SCALE { type.scale = ReadPrecisionNumber(s->getText()); }
    | z:ZONE { type.timeZone = ReadLengthNumber(z->getText()); }
    ;

// True for ALL, false for DISTINCT.
set_quantifier returns [bool r = true]
    : "all" { r = true; }
    | "distinct" { r = false; }
    ;

length_and_position_function returns [smart_ptr<I_ENode> r]
{ smart_ptr<I_ENode> a, b; }
    : #("position" a=value_expression b=value_expression) { r = MakeBinaryFunc(kOperatorPosition, a, b); }
    | #("char_length" a=value_expression) { r = MakeUnaryFunc(kOperatorCharLength, a); }
    | #("chararacter_length" a=value_expression) { r = MakeUnaryFunc(kOperatorCharLength, a); }
    | #("octet_length" a=value_expression) { r = MakeUnaryFunc(kOperatorOctetLength, a); }
    | #("bit_length" a=value_expression) { r = MakeUnaryFunc(kOperatorBitLength, a); }
    ;

trim_specification returns [u32 r = kOperatorTrimBoth]
    : "both" { r = kOperatorTrimBoth; }
    | "leading" { r = kOperatorTrimLeading; }
    | "trailing" { r = kOperatorTrimTrailing; }
    ;

// ---------------------------------------------------------------- name lists

column_name_list returns [smart_ptr<ColumnName_List> r = make_counted<ColumnName_List>()]
    : #(COLUMN_NAME_LIST ( i:IDENTIFIER { AddName(r, i->getText()); } )+ )
    ;

table_name_list returns [smart_ptr<TableName_List> r = make_counted<TableName_List>()]
    : #(TABLE_NAME_LIST ( i:IDENTIFIER { AddName(r, i->getText()); } )+ )
    ;

variable_name_list returns [smart_ptr<VariableName_List> r = make_counted<VariableName_List>()]
    : #(VARIABLE_NAME_LIST ( i:IDENTIFIER { AddName(r, i->getText()); } )+ )
    ;

view_name_list returns [smart_ptr<ViewName_List> r = make_counted<ViewName_List>()]
    : #(VIEW_NAME_LIST ( i:IDENTIFIER { AddName(r, i->getText()); } )+ )
    ;

property_name_list returns [smart_ptr<PropertyName_List> r = make_counted<PropertyName_List>()]
    : #(PROPERTY_NAME_LIST ( i:IDENTIFIER { AddName(r, i->getText()); } )+ )
    ;

// CONSTRAINT name before a column constraint, a table constraint or an ALTER TABLE action.
constraint_name returns [std::string r]
    : #("constraint" i:IDENTIFIER) { r = i->getText(); }
    ;
