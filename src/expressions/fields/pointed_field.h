#pragma once

#include <string>

#include "expressions/fields/field_node.h"

namespace kor {

class I_Link;

// `a->b`: the field b of the one record that a record of the source table points to, through
// an ObjectPtr field a or a link on values whose pointer field is a (or through a link named
// directly). A record that points to no record reads NULL, as does a target whose b is NULL;
// a record that points to more than one fails with 0x90509 when it is read.
//
// RecID 0 reads the source record of the node's row of a join, once the node has been put on
// one, and else the source table's current record.
class ENode_Pointed_Field final : public ENode {
public:
    ENode_Pointed_Field(smart_ptr<ENode_Field> targetField, smart_ptr<I_Table> targetTable,
                        smart_ptr<I_Table> sourceTable, smart_ptr<I_Link> link);

    ENodeSpecialTag get_SpecialTag() override { return kTagPointedField; }
    u32 get_JoinIndex() override { return mJoinIndex; }
    smart_ptr<I_Table> get_Table() override { return smart_ptr<I_Table>(mSourceTable); }
    void PositionOnRow(std::span<const RecID> rows) override;

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override;

    // The target's field b, and the pointer field a that the node reads on the way to it.
    bool RefersToField(smart_ptr<I_Field> field) override;
    smart_ptr<I_Field> FindField() override { return mTargetField->get_Field(); }
    smart_ptr<I_Field> get_Field() override { return mTargetField->get_Field(); }
    I_Collator* get_Collator() override;

    LockResult LockLinkedRecords(smart_ptr<Set> records, LockMode mode, u16 owner) override;
    bool UnlockLinkedRecords(smart_ptr<Set> records, u16 owner) override;

    void put_JoinIndex(u32 index) noexcept { mJoinIndex = index; }
    ENode_Field& get_TargetField() const noexcept { return *mTargetField; }
    const smart_ptr<I_Link>& get_Link() const noexcept { return mLink; }
    // The link's second table, whose records point: a search through this node answers its records.
    smart_ptr<I_Table> get_SecondTable() const { return smart_ptr<I_Table>(mSourceTable); }

private:
    ~ENode_Pointed_Field() override = default;

    // The target record of the source record `recID`, 0 when there is none; sets the flag.
    RecID ResolveTargetRecord(RecID recID);
    // The target records of the source records in `records`, or null.
    smart_ptr<Set> TargetsOf(const smart_ptr<Set>& records);

    smart_ptr<ENode_Field> mTargetField;
    // The link's tables, borrowed as its fields borrow theirs: a formula of the source table,
    // or of a table that points at itself, holds the node, and a reference of the node's own
    // would keep the table and its database alive for ever. The link keeps them: a table that
    // a link reads is not dropped from under it.
    I_Table* mTargetTable;
    I_Table* mSourceTable;
    smart_ptr<I_Link> mLink;
    u32 mJoinIndex = 0;
    RecID mRowRecID = 0;
    bool mOnRow = false;
};

// The pointed field `b` behind the field `a`: `a` must be an ObjectPtr field or the pointer
// field of a link on values of its table (0x81502 "->"); the target table must have `b`
// (0x8050B).
smart_ptr<ENode_Pointed_Field> ResolvePointed(const smart_ptr<I_Field>& a, const std::string& b, ETriggerAlias alias);
// The pointed field `b` of the target table (side 1) of `link`.
smart_ptr<ENode_Pointed_Field> MakePointedNode(const smart_ptr<I_Link>& link, const std::string& b,
                                               ETriggerAlias alias);

}  // namespace kor
