// ---------------------------------------------------------------- transactions
// There are no transactions to speak of, but the statements parse.

transaction_statement
    : set_transaction_statement
    | commit_statement
    | rollback_statement
    ;

commit_statement : "commit" ( "work"! )? ;
rollback_statement : "rollback" ( "work"! )? ;

set_transaction_statement
    : "set"^ "transaction"! transaction_mode ( COMMA! transaction_mode )*
    ;

transaction_mode
    : isolation_level
    | transaction_access_mode
    ;

isolation_level
    : "isolation"! "level"! isolation_level_name
    ;

isolation_level_name
    : "read"! ( "uncommitted" | "committed" )
    | "repeatable" "read"!
    | "serializable"
    ;

transaction_access_mode
    : "read"! ( "only" | "write" )
    ;
