#pragma once

#include <optional>
#include <span>

#include "kor/node.h"
#include "kor/record_table.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/base/types.h"

namespace kor {

class Environment;
class I_Collator;
class I_Field;
class I_Table;
class I_Value;
class Range;
class Set;

// What an expression node is; fixed when the node is made.
enum ENodeKind : u32 {
    kNodeOther = 0,
    kNodeIntConst = 1,  // an integer, date or time constant
    kNodeDoubleConst = 2,
    kNodeStringConst = 3,
    kNodeFunction = 4,  // a function or another computed value
    kNodeField = 5,     // a reference to a field
};

// The kind of an expression's result.
enum ENodeDataType : u32 {
    kDataUnknown = 0,  // not known until the node is first used
    kDataInteger = 1,
    kDataDouble = 2,
    kDataString = 3,
    kDataDateTime = 4,
    kDataDate = 5,
    kDataTime = 6,
};

// Marks of the nodes that the planner treats apart.
enum ENodeSpecialTag : u32 {
    kTagNone = 0,
    kTagLeft = 1,
    kTagRight = 2,
    kTagLocate = 3,
    kTagPointedField = 4,  // a field reached through "->"
    kTagNullLiteral = 5,
    kTagDefault = 6,  // the DEFAULT keyword
    // A column of a statement around a subquery, read inside it at the row that statement is
    // at: no field of the searched table, yet a stored column to the comparison rules.
    kTagOuterColumn = 7,
};

// What is known of the length of a text result.
enum ELengthState : u32 {
    kLengthNotComputed = 0,
    kLengthFixed = 1,      // the same maximum for every record, cached by the node
    kLengthUnbounded = 2,  // varies by record
};

// `get_String` without a limit.
inline constexpr i32 kNoLengthLimit = -1;

// An expression: a tree of counted nodes (constants, field references, parameters, functions,
// operators and predicates) that the SQL layer builds and checks, the planner and the joins
// inspect, and the evaluator asks for a value record by record.
//
// Evaluation. Every value getter takes the record to evaluate on: a RecID of the table the
// expression reads, 0 meaning the record already loaded in the fields' buffers. Each getter
// answers at the width asked for and sets the node's NULL flag; read `IsNull` after it to tell
// a NULL from a zero. A NULL number is 0 or 0.0, and a NULL text is no text at all. Since a
// node keeps the NULL flag and, in field leaves, its current record, a tree is evaluated by
// one caller at a time and none of the operations is const. Evaluation changes no part of
// the tree, so one prepared tree serves any number of runs.
//
// Smart pointers passed as arguments are passed by value: the node holds its own reference for
// as long as it needs it.
class I_ENode : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 552;

    virtual ENodeKind get_NodeKind() = 0;
    virtual ENodeDataType get_DataType() = 0;
    virtual ENodeSpecialTag get_SpecialTag() = 0;
    virtual bool IsConstant() = 0;
    // The NULL flag of the last evaluation.
    virtual bool IsNull() = 0;

    // The tree. Positions count from 1; a position outside the children gives null.
    virtual bool IsLeaf() = 0;
    virtual u32 get_ChildCount() = 0;
    virtual smart_ptr<I_ENode> get_Child(u32 position) = 0;
    virtual bool IsAggregate() = 0;

    // The place (from 1) in the statement's FROM list of the one table the expression reads;
    // 0 when it reads none or several.
    virtual u32 get_JoinIndex() = 0;
    virtual smart_ptr<I_Table> get_Table() = 0;
    // Switches the field leaves below to reading each record's stored value, before any
    // change, instead of loading the record.
    virtual void put_ValuesPresent(bool present) = 0;

    // Hooks through which the SQL layer feeds its aggregates; functions pass them on.
    virtual void BindAggregate(u32 first, u32 second) = 0;
    virtual void put_AggregateInput(smart_ptr<I_Unknown> input) = 0;
    virtual void put_AggregateOutput(smart_ptr<I_Unknown> output) = 0;
    // Gives each field leaf below the current row of its table: `rows[joinIndex - 1]`, one
    // RecID for each table of the FROM list. The caller then evaluates with RecID 0.
    virtual void PositionOnRow(std::span<const RecID> rows) = 0;

    // The result as a number; for a predicate, non-zero when it holds.
    virtual i32 get_Long(RecID recID) = 0;
    virtual i64 get_LLong(RecID recID) = 0;
    virtual double get_Double(RecID recID) = 0;
    // The result as a new text, whole or cut to `limit` units (`kNoLengthLimit`: whole). No
    // text comes back exactly when the result is NULL; an empty result is an empty text. Only
    // the limit cuts: a maximum length that is too low does not.
    virtual std::optional<String> get_String(RecID recID, i32 limit) = 0;
    // Writes at most `capacity - 1` units of the text into `buffer`, whose size in units is
    // `capacity` (the terminating zero included), then a zero, and returns the zero's place.
    // A NULL result writes only the zero (when there is room) and returns `buffer`.
    virtual UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) = 0;
    // Evaluates `source` once on the record in the buffers and keeps a private copy of its
    // result, NULL included, converted to this node's own kind: constants, fields and
    // parameters store it. Nothing stays bound to the source.
    virtual void AssignValue(smart_ptr<I_ENode> source) = 0;

    // Text lengths, in UTF-16 units. A fixed maximum is computed once and cached.
    virtual ELengthState get_LengthState() = 0;
    virtual u32 get_MaxLength(RecID recID) = 0;
    // The units a caller's buffer needs: the maximum length and room for the terminator;
    // 0xFFFFFFFF stays 0xFFFFFFFF.
    virtual u32 get_BufferLength(RecID recID) = 0;
    virtual u32 ComputeMaxLength(RecID recID) = 0;
    virtual void ComputeLengthState() = 0;

    // The expression reads a field whose value changed since its record was last written.
    virtual bool IsModified() = 0;
    virtual bool RefersToField(smart_ptr<I_Field> field) = 0;
    // The type of field that would hold the result; `flag` is set to 1, and `length` to the
    // maximum length for a text of fixed length.
    virtual VALUE_TYPE get_FieldType(u16& flag, u32& length) = 0;
    // The single field the expression reads, or null.
    virtual smart_ptr<I_Field> FindField() = 0;
    // The collation a text result compares with; owned by the node's locale settings.
    virtual I_Collator* get_Collator() = 0;
    virtual smart_ptr<I_Field> get_Field() = 0;

    // Only a pointed field carries records along its links: it locks and unlocks the records
    // of the other table that the records of `records` reach, with that table's own lock
    // operations (calculated sources included). The answer is theirs; nothing to lock is no
    // conflict, nothing to unlock is success.
    virtual LockResult LockLinkedRecords(smart_ptr<Set> records, LockMode mode, u16 owner) = 0;
    virtual bool UnlockLinkedRecords(smart_ptr<Set> records, u16 owner) = 0;

    // Called when the statement holding the expression is checked, with the statement's
    // environment (borrowed). Binds names and checks arguments, and may answer a node to put
    // in this one's place. A tree may be prepared again in a fresh environment; what was
    // inferred from the arguments (data kind, collation, length) is inferred anew.
    virtual smart_ptr<I_ENode> Prepare(Environment* environment) = 0;
    // Folds constant parts; may answer a node to put in this one's place.
    virtual smart_ptr<I_ENode> Simplify() = 0;

    // Every field the expression reads is in `fields`.
    virtual bool UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) = 0;
    // Appends to `fields` each field the expression reads that is not in it yet.
    virtual void CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) = 0;

    // Arguments of a function, from 1; 0 when `argument` is not one of them.
    virtual u32 IndexOfArgument(smart_ptr<I_ENode> argument) = 0;
    virtual void RemoveArgumentNode(smart_ptr<I_ENode> argument) = 0;
    virtual void RemoveArgument(u32 position) = 0;
    virtual void put_Argument(u32 position, smart_ptr<I_ENode> argument) = 0;

    // Same node kinds all the way down; values and fields are not compared.
    virtual bool IsEqual(smart_ptr<I_ENode> other) = 0;
    // The ranges of an indexed field's values that a comparison allows, for the planner.
    virtual smart_ptr<ArrayOfSmartPtrs<Range>> BuildRanges() = 0;
    // The current result as a value of the matching type, or null.
    virtual smart_ptr<I_Value> MakeValue() = 0;
};

}  // namespace kor
