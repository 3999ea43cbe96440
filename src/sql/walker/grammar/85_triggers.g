// ---------------------------------------------------------------- triggers
// CREATE, DROP and ALTER TRIGGER. A trigger's WHEN condition and body are walked in trigger
// mode, where the REFERENCING aliases name the new and the old row.

create_trigger_statement returns [smart_ptr<I_SqlNode> r]
{ TriggerModeGuard mode(mInTrigger, mNewAlias, mOldAlias); bool orReplace = false; bool ifNotExists = false; u32 time = kTriggerTimeUndefined; smart_ptr<TriggerEventList> events = MakeTriggerEventList(); bool forEachRow = false; smart_ptr<I_ENode> when; smart_ptr<Node_Block> body; }
    : #(root:CREATE_TRIGGER ( "replace" { orReplace = true; } )? ( "exists" { ifNotExists = true; } )?
        { mInTrigger = true; } n:IDENTIFIER time=trigger_action_time trigger_event_list[*events] t:IDENTIFIER
        ( "referencing" referencing_list )?
        "for" ( "row" { forEachRow = true; } ( when=search_condition )? )?
        body=compound_statement[nullptr] )
      { r = CreateTriggerDef(n->getText(), orReplace, ifNotExists, time, events, t->getText(), forEachRow, when, body, mText, root); }
    ;

trigger_action_time returns [u32 r = kTriggerTimeUndefined]
    : "before" { r = kTriggerBefore; }
    | "after" { r = kTriggerAfter; }
    | "instead" { r = kTriggerInsteadOf; }
    ;

trigger_event_list [TriggerEventList& events]
{ smart_ptr<Node_Trigger_Event> event; }
    : ( event=trigger_event { events.AddItem(event); } )*
    ;

// INSERT, DELETE, or UPDATE [OF columns]; the columns narrow nothing.
trigger_event returns [smart_ptr<Node_Trigger_Event> r]
{ smart_ptr<ColumnName_List> columns; }
    : "insert" { r = MakeTriggerEvent(kTriggerOnInsert); }
    | "delete" { r = MakeTriggerEvent(kTriggerOnDelete); }
    | "update" { r = MakeTriggerEvent(kTriggerOnUpdate); } ( columns=column_name_list { r->put_Columns(columns); } )?
    ;

referencing_list
    : ( referencing_alias )+
    ;

// A later alias of the same kind replaces the earlier one.
referencing_alias
    : "old" o:IDENTIFIER { mOldAlias = TriggerAlias(o->getText()); }
    | "new" w:IDENTIFIER { mNewAlias = TriggerAlias(w->getText()); }
    ;

drop_trigger_statement returns [smart_ptr<I_SqlNode> r]
{ bool ifExists = false; }
    : #(DROP_TRIGGER ( "exists" { ifExists = true; } )? n:IDENTIFIER)
      { r = CreateTriggerDropDef(n->getText(), ifExists); }
    ;

alter_trigger_statement returns [smart_ptr<I_SqlNode> r]
{ bool enable = false; }
    : #(ALTER_TRIGGER n:IDENTIFIER ( "enable" { enable = true; } | "disable" ))
      { r = CreateTriggerAlterDef(n->getText(), enable); }
    ;
