// ---------------------------------------------------------------- scheduled events
// The event statements' root spans the action's text after DO, which CREATE and ALTER store.

event_statement returns [smart_ptr<I_SqlNode> r]
    : r=create_event_statement
    | r=alter_event_statement
    | r=drop_event_statement
    | r=show_events_statement
    ;

show_events_statement returns [smart_ptr<I_SqlNode> r]
    : #(EVENT_SHOW name:IDENTIFIER) { r = CreateEventsShowDef(name->getText()); }
    ;

create_event_statement returns [smart_ptr<I_SqlNode> r]
{ bool exists = false; bool notPreserve = true; bool enabled = true; std::string comment;
  smart_ptr<I_SqlNode> schedule; smart_ptr<I_SqlNode> action; }
    : #(root:EVENT_CREATE ( "exists" { exists = true; } )? name:IDENTIFIER database:IDENTIFIER
        schedule=event_schedule[name->getText()]
        ( "completion" ( "not" | { notPreserve = false; } ) )?
        ( "enabled" | "disabled" { enabled = false; } )?
        ( "comment" text:CONST_STR { comment = text->getText(); } )?
        action=statement )
      { r = CreateEventCreateDef(name->getText(), database->getText(), schedule, exists, notPreserve, enabled,
                                 comment, action, SourceText(root)); }
    ;

// Every clause is optional and keeps its place; one that is absent leaves the stored value.
alter_event_statement returns [smart_ptr<I_SqlNode> r]
{ std::string newName; std::optional<bool> notPreserve; std::optional<bool> enabled; std::string comment;
  smart_ptr<I_SqlNode> schedule; smart_ptr<I_SqlNode> action; }
    : #(root:EVENT_ALTER name:IDENTIFIER
        ( schedule=event_schedule[name->getText()] )?
        ( "rename" renamed:IDENTIFIER { newName = renamed->getText(); } )?
        ( "completion" ( "not" { notPreserve = true; } | { notPreserve = false; } ) )?
        ( "comment" text:CONST_STR { comment = text->getText(); } )?
        ( "enabled" { enabled = true; } | "disabled" { enabled = false; } )?
        ( action=statement )? )
      { r = CreateEventAlterDef(name->getText(), newName, schedule, notPreserve, enabled, comment, action,
                                SourceText(root)); }
    ;

drop_event_statement returns [smart_ptr<I_SqlNode> r]
{ bool exists = false; }
    : #(EVENT_DROP ( "exists" { exists = true; } )? name:IDENTIFIER)
      { r = CreateEventDropDef(name->getText(), exists); }
    ;

// AT time [+ n unit], or EVERY n unit [STARTS time] [ENDS time]: a run of siblings.
event_schedule [const std::string& event] returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<I_ENode> time; smart_ptr<I_ENode> interval; smart_ptr<I_ENode> starts; smart_ptr<I_ENode> ends; }
    : time=timestamp_value ( PLUS interval=time_interval[event] )?
      { r = CreateScheduleAtDef(time, interval); }
    | "every" interval=time_interval[event] ( "starts" starts=timestamp_value )? ( "ends" ends=timestamp_value )?
      { r = CreateScheduleEveryDef(interval, starts, ends); }
    ;
