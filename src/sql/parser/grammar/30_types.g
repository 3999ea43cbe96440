// ---------------------------------------------------------------- data types
// DATA_TYPE(code, ...): the first child is a node whose type is the type code ("TypeValue");
// then MAX_LENGTH, PRECISION, SCALE or ZONE as the type has them.

cast_target : data_type ;

data_type
    : character_string_type
    | datetime_type
    | binary_type
    | object_pointer_type
    | numeric_type
    ;

character_string_type!
{ int code = kTypeString; std::string length = "1"; }
    : ( "character" | "char" )
      ( "varying" LPAREN v:UINT RPAREN { code = kTypeVarChar; length = v->getText(); }
      | LPAREN n:UINT RPAREN { length = n->getText(); }
      )?
      { #character_string_type = DataType(code, Leaf(MAX_LENGTH, length)); }
    | ( "varchar" { code = kTypeVarChar; } | "string" ) { length = "1022"; }
      ( LPAREN m:UINT RPAREN { length = m->getText(); } )?
      { #character_string_type = DataType(code, Leaf(MAX_LENGTH, length)); }
    ;

datetime_type!
{ int code = kTypeTime; antlr::RefAST precisionNode, zone; }
    : "date" { #datetime_type = DataType(kTypeDate); }
    | ( "time" | ( "datetime" | "timestamp" ) { code = kTypeDateTime; } )
      ( LPAREN p:UINT RPAREN { precisionNode = Leaf(PRECISION, p->getText()); } )?
      ( "with" "time" "zone" { zone = Leaf(ZONE, "1"); } )?
      { #datetime_type = DataType(code, precisionNode, zone); }
    ;

binary_type!
{ int code = kTypeBlob; std::string length = "512"; }
    : "fixedbinary" LPAREN f:UINT RPAREN
      { #binary_type = DataType(kTypeFixedBinary, Leaf(MAX_LENGTH, f->getText())); }
    | ( "varbinary" { code = kTypeVarBinary; length = "2044"; }
      | "blob"
      | "picture" { code = kTypePicture; }
      | ( "tinytext" | "text" | "mediumtext" | "longtext" ) { code = kTypeText; }
      )
      ( LPAREN n:UINT RPAREN { length = n->getText(); } )?
      { #binary_type = DataType(code, Leaf(MAX_LENGTH, length)); }
    ;

object_pointer_type!
    : "objectptr" { #object_pointer_type = DataType(kTypeObjectPtr); }
    ;

numeric_type
    : exact_numeric_type
    | approximate_numeric_type
    ;

// The integer words take a display width, which changes nothing; UNSIGNED picks the unsigned
// twin except for TINYINT, which is unsigned already.
exact_numeric_type!
{ int code = kTypeBoolean; int twin = 0; antlr::RefAST precisionNode, scaleNode; }
    : "bit" ( LPAREN UINT RPAREN )? { #exact_numeric_type = DataType(code); }
    | ( "tinyint" { code = twin = kTypeByte; }
      | "smallint" { code = kTypeShort; twin = kTypeUShort; }
      | "mediumint" { code = kTypeMedium; twin = kTypeUMedium; }
      | ( "integer" | "int" ) { code = kTypeLong; twin = kTypeULong; }
      | "bigint" { code = kTypeLLong; twin = kTypeULLong; }
      )
      ( LPAREN UINT RPAREN )? ( "unsigned" { code = twin; } )? ( "zerofill" )?
      { #exact_numeric_type = DataType(code); }
    | ( "boolean"
      | ( "byte" | "uchar" ) { code = kTypeByte; }
      | "short" { code = kTypeShort; }
      | "ushort" { code = kTypeUShort; }
      | "medium" { code = kTypeMedium; }
      | "umedium" { code = kTypeUMedium; }
      | "long" { code = kTypeLong; }
      | "ulong" { code = kTypeULong; }
      | "llong" { code = kTypeLLong; }
      | "ullong" { code = kTypeULLong; }
      )
      { #exact_numeric_type = DataType(code); }
    | ( "numeric" | "decimal" | "dec" )
      ( LPAREN p:precision { precisionNode = Leaf(PRECISION, #p->getText()); }
        ( COMMA s:scale { scaleNode = Leaf(SCALE, #s->getText()); } )? RPAREN )?
      ( "unsigned" )? ( "zerofill" )?
      { #exact_numeric_type = DataType(kTypeDecimal, precisionNode, scaleNode); }
    ;

approximate_numeric_type!
{ int code = kTypeDouble; antlr::RefAST precisionNode, scaleNode; }
    : ( "double" ( "precision" )? | "float" { code = kTypeFloat; } )
      ( LPAREN p:precision { precisionNode = Leaf(PRECISION, #p->getText()); }
        ( COMMA s:scale { scaleNode = Leaf(SCALE, #s->getText()); } )? RPAREN )?
      ( "unsigned" )? ( "zerofill" )?
      { #approximate_numeric_type = DataType(code, precisionNode, scaleNode); }
    | "real" ( "unsigned" )? ( "zerofill" )?
      { #approximate_numeric_type = DataType(kTypeDouble); }
    ;
