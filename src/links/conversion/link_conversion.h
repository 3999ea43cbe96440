#pragma once

#include "kor/link.h"

// Carrying the pairs of existing links into other existing, empty links: conversion from one
// link into another that joins the same two tables in the same order, concatenation of two
// links that meet in a middle table into one many-to-many link, and splitting of one link
// into two through new records of a middle table. Nothing is created, dropped or renamed;
// the sources keep their pairs.
//
// Each operation is a check, which refuses with an `xLinkError` before anything is written,
// and a copy, which writes through the targets' own `LinkRecords`, through field values or
// through new middle records. A copy that fails halfway keeps what it wrote. Errors name the
// source link or links first, then the target or targets; two names are joined by ", ".
//
// A link that offers no `I_Link2` (one on several value pairs) counts as one on the key side
// and many on the pointer side.
namespace kor {

// 0x81525 the same link twice; 0x81527 a source whose left side is many; 0x81528 a target
// over other tables, or the same ones in the other order; 0x81529 a target that holds pairs.
void CheckLinkConversion(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target);

// Links every pair of the source in the target, through the target's `LinkRecords`.
// These copies refuse a source that gives a left record a second right partner where the
// target's right side is one (0x81519), before anything is written.
void ConvertBinaryLink(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target);
// Each right record of the source gets the RecID of its left partner as its value of the
// target's ObjectPtr field; records without a partner keep theirs.
void ConvertObjectPtrLink(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target);
// The target's key field takes every key record's RecID as its value (unless it is the RecID
// field itself), and each right record of the source the RecID of its left partner as its
// pointer value; the key field's index is built again from the new values, and a pointer
// record that the source links to nothing gets NULL (0 where the field takes no NULL) in
// place of a value that would name a new key. A calculated key field other than RecID gives
// 0x81530, a calculated pointer field 0x81531, a target of several value pairs
// `xFeatureError` 0x0A000, and a unique pointer field without NULL that would so hold two 0s
// `xConstraintError` 0x23503; all before anything is written.
void ConvertValuesLink(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target);
// A link on values is not converted into another: `xFeatureError` 0x0A000, "Convert RDB to RDB".
[[noreturn]] void ThrowConvertRdbToRdb(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target);

// `a` and `b` lead from their left tables, each on a side of one, into a common right table;
// `target` is many-to-many and joins the two left tables, in either order. 0x81532 a target
// that is not many-to-many (before anything else); 0x81525 a link given twice; 0x81527 a
// source whose left side is many; 0x81535 sources into different right tables; 0x81528 a
// target over other tables; 0x81529 a target that holds pairs.
void CheckLinksConcat(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b, const smart_ptr<I_Link>& target);
// Links in the target each pair of outer records that a middle record joins, each record on
// the target's side of its table; a pair reached through several middle records is linked
// once. The outer table with more records is walked.
void ConcatLinks(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b, const smart_ptr<I_Link>& target);

// `b` and `c` lead into one middle table from the two tables of `source`, one each, in
// either order. 0x81525 a link given twice; 0x81534 targets into different right tables;
// 0x81528 targets whose left tables are not the source's two; 0x81529 a target that holds
// pairs.
void CheckLinkSplit(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& b, const smart_ptr<I_Link>& c);
// Each pair of the source gets a new blank record of the middle table, linked through `b` and
// `c` to the pair's two records, each through the target that leads from its table.
void SplitLink(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& b, const smart_ptr<I_Link>& c);

}  // namespace kor
