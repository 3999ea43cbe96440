#pragma once

#include "expressions/enode_base.h"
#include "kor/field.h"
#include "kshared/values/value.h"

namespace kor {

// Which record version a trigger's alias reads.
enum ETriggerAlias : u32 {
    kAliasNone = 0,
    kAliasNew = 1,  // the record as it will be written
    kAliasOld = 2,  // the record before the change
};

// The leaf of an expression that stands for one column. Evaluating it for a record reads the
// field's value for that record into the leaf's own value holder, made once with the leaf:
//
//   RecID r     the value stored for r
//   RecID 0     the field's current value (the record being written), or, once the leaf has
//               been put on a row of a join, the stored value of its table's record in that
//               row (NULL when the row has none)
//   OLD alias   or `put_ValuesPresent(true)`: the value before the current change, for any
//               RecID
//   NEW alias   the field's current value, for any RecID and on any row
//
// A leaf of NEW or OLD thus stands for a value of the triggering record, not for a column of
// the tables that a statement of the trigger's body reads: it reports itself as a computed
// value (node kind 4), so that searches evaluate it instead of reading the field's column.
//
// Reading never changes the field: its current value and change state stay as they are, so
// that two leaves over one field (a self-join) each read their own record.
//
// This class answers text only; the typed leaves add the numbers. It borrows its field: the
// field's table owns the field and outlives every tree built over it.
class ENode_Field : public ENode {
public:
    ENode_Field(const smart_ptr<I_Field>& field, ETriggerAlias alias);
    ENode_Field(const smart_ptr<I_Field>& field, const String& qualifier, ETriggerAlias alias);

    u32 get_JoinIndex() override { return mJoinIndex; }
    smart_ptr<I_Table> get_Table() override;
    void put_ValuesPresent(bool present) override { mValuesPresent = present; }
    // Takes the leaf's record from `rows[joinIndex - 1]`; a leaf outside the row reads NULL.
    void PositionOnRow(std::span<const RecID> rows) override;

    // The number getters of a leaf without numbers: 0, with the NULL flag of the value read.
    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override;
    // A BLOB's text, its data in hexadecimal, is as long as the record's data makes it.
    u32 ComputeMaxLength(RecID recID) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    // Evaluates `source` on the record in the buffers and stores the result, converted to the
    // field's type, as the field's new current value; the old value is kept for the change.
    void AssignValue(smart_ptr<I_ENode> source) override;

    bool IsModified() override;
    bool RefersToField(smart_ptr<I_Field> field) override;
    smart_ptr<I_Field> FindField() override { return mField; }
    smart_ptr<I_Field> get_Field() override { return mField; }
    bool UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override;
    void CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override;
    void Dump(I_OStream& stream) override;

    // A reference by name binds itself to a table here and answers its leaf; a leaf over a
    // field is bound already and answers null.
    virtual smart_ptr<ENode_Field> BindToTable(smart_ptr<I_Table> table);
    // Whether the body of the trigger that `environment` compiles may assign to this leaf:
    // only a BEFORE trigger, and only to NEW of an insert or update. Throws otherwise.
    void CheckAssignment(const Environment& environment) const;

    // The place of the leaf's table in the statement's FROM list, from 1; set by resolution.
    void put_JoinIndex(u32 index) noexcept { mJoinIndex = index; }
    const String& get_Qualifier() const noexcept { return mQualifier; }
    void put_Qualifier(const String& qualifier) { mQualifier = qualifier; }
    ETriggerAlias get_TriggerAlias() const noexcept { return mTriggerAlias; }
    // The field's name; empty without a field.
    String get_FieldName() const;

    // The leaf below `node`, or null when it is some other node.
    static smart_ptr<ENode_Field> CastFrom(const smart_ptr<I_ENode>& node);

protected:
    ~ENode_Field() override = default;

    // Reads the record's value into the holder and takes its NULL state.
    void GoToRecord(RecID recID);
    // The value holder; only after a read that was not NULL, or with a field.
    I_Value& Value() const noexcept { return *mValue; }
    bool HasValue() const noexcept { return bool(mValue); }
    // Whether `GoToRecord(recID)` reads the record's stored value: no NEW, OLD or value before
    // a change stands in for it.
    bool ReadsStoredValue(RecID recID) const noexcept {
        return recID != 0 && mTriggerAlias == kAliasNone && !mValuesPresent && mValue && mFieldEx != nullptr;
    }
    I_FieldEx& FieldEx() const noexcept { return *mFieldEx; }
    // The record's stored value was read by other means than `GoToRecord`, which leaves the
    // value holder as it was.
    void TookStoredValue(RecID recID, bool isNull) noexcept {
        mCurrentRecID = recID;
        mIsNull = isNull;
    }

private:
    I_Field* mField = nullptr;  // borrowed
    I_FieldEx* mFieldEx = nullptr;
    smart_ptr<I_Value> mValue;
    RecID mCurrentRecID = 0;
    RecID mRowRecID = 0;
    u32 mJoinIndex = 0;
    String mQualifier;
    ETriggerAlias mTriggerAlias;
    bool mValuesPresent = false;
    bool mOnRow = false;
};

}  // namespace kor
