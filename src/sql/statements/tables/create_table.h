#pragma once

#include <string>

#include "sql/statements/tables/table_constraints.h"

namespace kor::ksql {

// CREATE [GLOBAL | LOCAL] TEMPORARY | RAM | SYSTEM TABLE [IF NOT EXISTS] name (elements). The
// constraints are those of the elements and of the columns, in the order they were written;
// every field exists before the first constraint is made. A failure after the table was
// created drops it again, so no half-built table remains. A RAM table lives in memory until the
// database closes, as a temporary one, whatever the database's own storage.
class Node_TabledDef final : public SqlNode {
public:
    // 0: a stored table; 1: LOCAL TEMPORARY or TEMPORARY; 2: GLOBAL TEMPORARY.
    enum Location : u32 { kOrdinary = 0, kLocalTemporary = 1, kGlobalTemporary = 2 };
    // ON COMMIT: kept for the dump; rows outlive every commit anyway.
    enum Action : u32 { kNoAction = 0, kDeleteRows = 1, kPreserveRows = 2 };

    Node_TabledDef(const std::string& name, u32 location, bool onRam, bool system, smart_ptr<FieldDefList> fields,
                   smart_ptr<ConstraintList> constraints, u32 action, bool ifNotExists);

    const String& get_Name() const noexcept { return mName; }
    u32 get_Location() const noexcept { return mLocation; }
    bool get_OnRam() const noexcept { return mOnRam; }
    bool get_IsSystem() const noexcept { return mSystem; }
    u32 get_Action() const noexcept { return mAction; }
    bool get_IfNotExists() const noexcept { return mIfNotExists; }
    const FieldDefList& get_Fields() const noexcept { return *mFields; }
    const ConstraintList& get_Constraints() const noexcept { return *mConstraints; }
    // The kind of table made: system, temporary or stored.
    ETableKind get_TableKind() const noexcept;

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

private:
    ~Node_TabledDef() override = default;

    String mName;
    u32 mLocation;
    bool mOnRam;  // kept for the dump; the table is made as its kind says
    bool mSystem;
    smart_ptr<FieldDefList> mFields;
    smart_ptr<ConstraintList> mConstraints;
    u32 mAction;
    bool mIfNotExists;
};

// CREATE TABLE name AS query: a table of stored columns, one for each column of the query's
// result, holding the result's rows. Computed, calculated and identity columns of the result
// become plain columns with their values. A failure drops the new table.
class Node_TabledDef_FromSelect final : public SqlNode {
public:
    Node_TabledDef_FromSelect(const std::string& name, u32 location, bool onRam, bool ifNotExists,
                              smart_ptr<I_SqlNode> query);

    const String& get_Name() const noexcept { return mName; }
    bool get_IfNotExists() const noexcept { return mIfNotExists; }

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

private:
    ~Node_TabledDef_FromSelect() override = default;

    String mName;
    u32 mLocation;
    bool mOnRam;
    bool mIfNotExists;
    smart_ptr<I_SqlNode> mQuery;
};

}  // namespace kor::ksql
