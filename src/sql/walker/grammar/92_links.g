// ---------------------------------------------------------------- link definitions

create_binary_link_statement returns [smart_ptr<I_SqlNode> r]
{ bool replace = false; bool exists = false; u16 firstCardinality = 0; u16 secondCardinality = 0;
  u32 onDelete = kOnDeletionRestrict; std::string owner; }
    : #(CREATE_BINARY_LINK ( "replace" { replace = true; } )? ( "exists" { exists = true; } )?
        name:IDENTIFIER first:IDENTIFIER second:IDENTIFIER
        firstCardinality=link_cardinality secondCardinality=link_cardinality
        ( onDelete=referential_action )?
        ( o:IDENTIFIER { owner = o->getText(); } )? )
      { r = CreateBinaryLinkNode(name->getText(), replace, exists, first->getText(), second->getText(),
                                 firstCardinality, secondCardinality, onDelete, owner); }
    ;

// ONE, MANY or a count, read whole and kept at most 65535.
link_cardinality returns [u16 r = 0]
    : "one" { r = 1; }
    | "many" { r = 0; }
    | n:UINT { r = LinkCardinalityOf(n->getText()); }
    ;

drop_link_statement returns [smart_ptr<I_SqlNode> r]
    : #(DROP_LINK name:IDENTIFIER) { r = CreateDropLink(name->getText()); }
    ;
