#pragma once

#include "kshared/base/types.h"

namespace kor {

// What a dump of a database or a table is written as.
enum EDumpKind : u8 {
    kDumpSql = 1,  // an SQL script, written by the SQL layer
    kDumpXml = 2,
};

// What an XML dump holds.
enum EDumpData : u32 {
    kDumpStructure = 1,
    kDumpStructureAndRecords = 2,
    kDumpRecords = 3,
};

// The line end an XML dump writes.
enum ELineEnd : u32 {
    kLineEndCrLf = 0,
    kLineEndLf = 1,
};

}  // namespace kor
