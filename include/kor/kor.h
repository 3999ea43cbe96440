#pragma once

// Everything a host program sees of the engine: including this header is enough.
//
// A host works through I_Database, I_Table, I_Field (and the field faces I_FldString,
// I_FldBlob, I_FldPicture, I_FldObjectPtr, I_FldApproximate), I_Link, I_LinkOnValues,
// I_Constraint, I_View, I_StoredProcedure, I_Trigger, I_Encryptable, I_Task, and through
// I_SqlDatabase, I_SqlConnection and I_Cursor for SQL. The interfaces whose names end in Ex
// (I_DatabaseEx, I_TableEx, I_FieldEx, I_EncryptableEx, I_SqlDatabaseEx, I_SqlConnectionEx),
// the storages of storages.h, I_Record, I_RecordTable, I_Schema, I_SchemaStorable, I_Node and
// I_ENode are the engine's own, which its layers call on one another; a host reaches for them
// only to work inside the engine. I_Method, I_Goods, I_Consumer and the storages are exported
// so that a host can derive its own.

#include "kor/blob.h"
#include "kor/constraint.h"
#include "kor/database.h"
#include "kor/db_mode.h"
#include "kor/dump.h"
#include "kor/encryptable.h"
#include "kor/encryptor.h"
#include "kor/engine.h"
#include "kor/enode.h"
#include "kor/exceptions.h"
#include "kor/exchange.h"
#include "kor/field.h"
#include "kor/fld_approximate.h"
#include "kor/fld_string.h"
#include "kor/goods.h"
#include "kor/index_style.h"
#include "kor/link.h"
#include "kor/method.h"
#include "kor/node.h"
#include "kor/picture.h"
#include "kor/previous_format.h"
#include "kor/record_table.h"
#include "kor/schema.h"
#include "kor/sql.h"
#include "kor/storages.h"
#include "kor/stored_procedure.h"
#include "kor/table.h"
#include "kor/task.h"
#include "kor/text.h"
#include "kor/trigger.h"
#include "kor/value_sort.h"
#include "kor/view.h"
#include "kshared/base/error_map.h"
#include "kshared/base/exception.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/text/conversion.h"
#include "kshared/values/range.h"
