// ---------------------------------------------------------------- referential actions

referential_action returns [u32 r = kOnDeletionRestrict]
    : "null" { r = kOnDeletionSetNull; }
    | "cascade" { r = kOnDeletionCascade; }
    | "restrict" { r = kOnDeletionRestrict; }
    | "action" { r = kOnDeletionRestrict; }
    | "default" { r = kOnDeletionSetDefault; }
    ;
