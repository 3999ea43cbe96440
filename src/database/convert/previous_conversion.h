#pragma once

#include <memory>
#include <vector>

#include "kor/blob.h"
#include "kor/database.h"
#include "kor/picture.h"
#include "kor/previous_format.h"
#include "kshared/values/value.h"

namespace kor {

// One conversion of a previous database into a new one.
//
// Every table is made before the first field, so that an ObjectPtr field finds its target by
// name. Each table's plain fields come first and its calculated fields after them. Beside each
// ObjectPtr field stands a temporary pointer field that takes the previous pointer values, and
// each target table gets a temporary key field that takes its records' previous RecIDs; once
// all records are in, each ObjectPtr value is pointed at the record whose key matches, and the
// temporary fields are dropped.
//
// Where a new field's values come from is settled once per table, so copying a record looks
// nothing up.
class PreviousConversion {
public:
    PreviousConversion(I_PreviousDatabase& source, bool withRecords);

    // Makes the new database at `target`, fills it and closes it.
    void Run(const smart_ptr<I_Location>& target, u32 segmentSize);

private:
    enum class Role {
        kValue,    // the previous field's value, by its type
        kRecID,    // the temporary key: the previous record's RecID
        kPointer,  // the temporary pointer: the previous ObjectPtr value
    };

    // A new field that takes values, with the faces of its value and field it is written
    // through.
    struct Column {
        smart_ptr<I_FieldEx> field;
        I_PreviousField* source = nullptr;
        Role role = Role::kValue;
        PreviousType type{};
        smart_ptr<I_ValueDate> date;
        smart_ptr<I_ValueTime> time;
        smart_ptr<I_ValueDateTime> dateTime;
        smart_ptr<I_ValueBinary> binary;
        smart_ptr<I_FldBlob> blob;
        smart_ptr<I_FldPicture> picture;
    };

    static constexpr size_t kNoTarget = size_t(-1);

    struct Pointer {
        smart_ptr<I_FieldEx> objectPtr;
        smart_ptr<I_FieldEx> values;  // the temporary pointer field
        bool unique;                  // the ObjectPtr was made unique
        size_t target;                // the plan of the target table, or kNoTarget
    };

    struct TablePlan {
        I_PreviousTable* source = nullptr;
        smart_ptr<I_TableEx> table;
        smart_ptr<I_FieldEx> key;  // the temporary key field, when some ObjectPtr points here
        std::vector<Column> columns;
    };

    void CreateTargetDatabase(const smart_ptr<I_Location>& target, u32 segmentSize);
    void ConvertDatabaseSettings();
    void ConvertTables();
    void ConvertTableStructure(TablePlan& plan);
    void ConvertTableFields(TablePlan& plan, bool methods);
    void AddObjectPtrTmpFields(TablePlan& plan, const smart_ptr<I_FieldEx>& objectPtr, I_PreviousField& source);
    void ConvertRecords();
    void ConvertRecord(TablePlan& plan);
    static void ConvertFieldValue(const Column& column);
    void RestoreObjectPtrValues();
    void RemoveTemporaryFields();

    TablePlan& PlanOf(const smart_ptr<I_Table>& table);
    static Column MakeColumn(const smart_ptr<I_FieldEx>& field, I_PreviousField* source, Role role);

    I_PreviousDatabase& mSource;
    bool mWithRecords;
    smart_ptr<I_DatabaseEx> mTarget;
    std::vector<TablePlan> mPlans;
    std::vector<Pointer> mPointers;
};

}  // namespace kor
