// ---------------------------------------------------------------- event schedule values

event_time returns [smart_ptr<I_ENode> r]
    : t:CONST_TIMESTAMP { r = MakeTimestampConstant(t->getText()); }
    | "current_date" { r = MakeCurrentMarker(CurrentMarkerKind::kDate); }
    | "current_time" { r = MakeCurrentMarker(CurrentMarkerKind::kTime); }
    | "current_timestamp" { r = MakeCurrentMarker(CurrentMarkerKind::kTimestamp); }
    ;

// A count of units; the count is read whole, and one beyond what an interval holds is refused.
time_interval returns [smart_ptr<I_ENode> r]
{ u32 unit = 0; }
    : amount:UINT unit=interval_unit { r = MakeTimeInterval(amount->getText(), unit); }
    ;

interval_unit returns [u32 code = 0]
    : word:IDENTIFIER { code = IntervalUnitCode(word); }
    ;
