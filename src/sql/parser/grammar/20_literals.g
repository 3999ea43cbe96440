// ---------------------------------------------------------------- literals and parameter markers
// A constant is one typed leaf whose text is the constant as written; nothing is converted.

unsigned_numeric_literal
    : u:UINT! { #unsigned_numeric_literal = Leaf(CONST_UINT, u->getText()); }
    | f:NUM_FLOAT! { #unsigned_numeric_literal = Leaf(CONST_DOUBLE, f->getText()); }
    ;

// Adjacent strings make one text.
character_string_literal
    : ( options { greedy = true; } : STRING_LITERAL )+
      { #character_string_literal = JoinStrings(#character_string_literal); }
    ;

hex_string_literal
    : "x"! s:character_string_literal! { #hex_string_literal = Leaf(CONST_STR_HEX, #s->getText()); }
    ;

temporal_literal
    : date_literal
    | time_literal
    | datetime_literal
    | timestamp_literal
    ;

date_literal
    : "date"! d:STRING_LITERAL! { #date_literal = Leaf(CONST_DATE, d->getText()); }
    ;

time_literal
    : "time"! t:STRING_LITERAL! { #time_literal = Leaf(CONST_TIME, t->getText()); }
    ;

datetime_literal
    : "datetime"! dt:STRING_LITERAL! { #datetime_literal = Leaf(CONST_DATETIME, dt->getText()); }
    ;

timestamp_literal
    : "timestamp"! ts:STRING_LITERAL! { #timestamp_literal = Leaf(CONST_TIMESTAMP, ts->getText()); }
    ;

signed_numeric_literal
    : ( PLUS! )? unsigned_numeric_literal
    | MINUS! ( u:UINT! { #signed_numeric_literal = Leaf(CONST_NEG_UINT, u->getText()); }
             | f:NUM_FLOAT! { #signed_numeric_literal = Leaf(CONST_NEG_DOUBLE, f->getText()); }
             )
    ;

general_literal
    : character_string_literal
    | hex_string_literal
    | temporal_literal
    ;

unsigned_literal
    : unsigned_numeric_literal
    | general_literal
    ;

parameter_marker
    : QUESTION! { #parameter_marker = Binding(); }
    | COLON! n:UINT! { #parameter_marker = NumberedBinding(n->getText()); }
    ;

general_value_specification
    : parameter_marker
    | "user" | "current_user" | "session_user" | "system_user" | "value"
    ;

unsigned_value_specification
    : unsigned_literal
    | general_value_specification
    ;

truth_value : "true" | "false" | "unknown" ;

precision : UINT ;
scale : UINT ;

// A file or folder: one string, never joined with the next.
path_literal : STRING_LITERAL ;

interval_quantity : UINT ;
datetime_precision_value : UINT ;
time_precision : datetime_precision_value ;
timestamp_precision : datetime_precision_value ;
