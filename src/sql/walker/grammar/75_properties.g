// ---------------------------------------------------------------- properties
// SET PROPERTY, GET PROPERTY and SHOW PROPERTIES. The parser has dropped PROPERTY, PROPERTIES,
// OF and TO; the owner is a keyword node with its operand as the next sibling, and TRUE and
// FALSE arrive as the numbers 1 and 0. Names and values are not counted here: the node does.

set_property_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<PropertyName_List> names; smart_ptr<Node_SetProperty> node; smart_ptr<PropertyValues> values; }
    : #(SET_PROPERTY names=property_name_list node=set_property_owner values=property_value_list)
      { r = FinishSetProperty(node, names, values); }
    ;

// Without OF the first value stands here: it is left to the value list.
set_property_owner returns [smart_ptr<Node_SetProperty> r]
{ smart_ptr<I_ENode> column; std::string name; }
    : "table" t:IDENTIFIER { r = CreateSetPropertyTable(t->getText()); }
    | "database" ( d:IDENTIFIER { name = d->getText(); } )? { r = CreateSetPropertyDatabase(name); }
    | "field" column=column_reference { r = CreateSetPropertyField(column); }
    | "server" { r = CreateSetPropertyServer(); }
    | "connection" { r = CreateSetPropertyConnection(); }
    | { r = CreateSetPropertyGlobal(); }
    ;

property_value_list returns [smart_ptr<PropertyValues> r = MakePropertyValues()]
{ smart_ptr<I_ENode> value; }
    : ( value=property_value { r->AddItem(value); } )+
    ;

// A string, or a number with its sign in the type of its leaf.
property_value returns [smart_ptr<I_ENode> r]
    : s:CONST_STR { r = make_counted<ENode_Str>(s->getText()); }
    | r=negative_numeric_literal
    ;

get_property_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<PropertyName_List> names; smart_ptr<Node_GetProperty> node; }
    : #("get" names=property_name_list node=get_property_owner) { r = FinishGetProperty(node, names); }
    ;

get_property_owner returns [smart_ptr<Node_GetProperty> r]
{ smart_ptr<I_ENode> column; std::string name; }
    : "table" t:IDENTIFIER { r = CreateGetPropertyTable(t->getText()); }
    | "database" ( d:IDENTIFIER { name = d->getText(); } )? { r = CreateGetPropertyDatabase(name); }
    | "field" column=column_reference { r = CreateGetPropertyField(column); }
    | "server" { r = CreateGetPropertyServer(); }
    | "connection" { r = CreateGetPropertyConnection(); }
    | { r = CreateGetPropertyGlobal(); }
    ;

show_properties_statement returns [smart_ptr<I_SqlNode> r]
    : #("show" r=show_properties_owner)
    ;

show_properties_owner returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<I_ENode> column; std::string name; }
    : "table" t:IDENTIFIER { r = CreateShowPropertyTable(t->getText()); }
    | "database" ( d:IDENTIFIER { name = d->getText(); } )? { r = CreateShowPropertyDatabase(name); }
    | "field" column=column_reference { r = CreateShowPropertyField(column); }
    | "server" { r = CreateShowPropertyServer(); }
    | "connection" { r = CreateShowPropertyConnection(); }
    | { r = CreateShowPropertyGlobal(); }
    ;
