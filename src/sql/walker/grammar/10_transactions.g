// ---------------------------------------------------------------- transactions

transaction_statement returns [smart_ptr<I_SqlNode> r]
    : r=set_transaction_statement
    | r=commit_statement
    | r=rollback_statement
    ;

commit_statement returns [smart_ptr<I_SqlNode> r]
    : "commit" { r = MakeNode<Node_Commit>(); }
    ;

rollback_statement returns [smart_ptr<I_SqlNode> r]
    : "rollback" { r = MakeNode<Node_Rollback>(); }
    ;

set_transaction_statement returns [smart_ptr<I_SqlNode> r]
{ smart_ptr<Node_Transaction> node(new Node_Transaction); r = node; }
    : #("set" ( isolation_level_name[*node] | transaction_access_mode[*node] )+ )
    ;

isolation_level_name [Node_Transaction& node]
    : "uncommitted" { node.put_IsolationLevel(Node_Transaction::kReadUncommitted); }
    | "committed" { node.put_IsolationLevel(Node_Transaction::kReadCommitted); }
    | "repeatable" { node.put_IsolationLevel(Node_Transaction::kRepeatableRead); }
    | "serializable" { node.put_IsolationLevel(Node_Transaction::kSerializable); }
    ;

transaction_access_mode [Node_Transaction& node]
    : "only" { node.put_AccessMode(Node_Transaction::kReadOnly); }
    | "write" { node.put_AccessMode(Node_Transaction::kReadWrite); }
    ;
