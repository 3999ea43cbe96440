#pragma once

#include <string>

#include "sql/core/sql_node.h"

namespace kor {
class I_FldObjectPtr;
class I_Link;
}  // namespace kor

namespace kor::ksql {

// COPY LINKS FROM source TO target: the source's record pairs copied into the target, whose
// kind chooses the copy: an ObjectPtr field, a link on values (not from another link on
// values: 0x0A000) or a binary link.
class Node_Convert_Link final : public SqlNode {
public:
    Node_Convert_Link(const std::string& source, const std::string& target);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    String mSourceName, mTargetName;
    smart_ptr<I_Link> mSource, mTarget;
};

// COPY LINKS FROM first AND second TO target: two links that meet in a shared table become
// one many-to-many link between their other tables.
class Node_Concat_Links final : public SqlNode {
public:
    Node_Concat_Links(const std::string& first, const std::string& second, const std::string& target);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    String mNames[3];
    smart_ptr<I_Link> mLinks[3];
};

// COPY LINKS FROM source TO first AND second: each pair of the source gets a new record of the
// two targets' shared table, linked to both records of the pair.
class Node_Split_Link final : public SqlNode {
public:
    Node_Split_Link(const std::string& source, const std::string& first, const std::string& second);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    String mNames[3];
    smart_ptr<I_Link> mLinks[3];
};

// CONVERT RDBLINK ptrtable.ptrcolumn = keytable.keycolumn INTO column: the records whose
// pointer value equals a key record's key value point at that record through the ObjectPtr
// column. The column must be an ObjectPtr field (0x8050A) of the pointer column's table that
// points to the key column's table (0x81528), so that no pointer lands in unrelated records.
class Node_Convert_RDBLink final : public SqlNode {
public:
    // The columns as written: the pointer column first, then the key column, then the target.
    Node_Convert_RDBLink(smart_ptr<I_ENode> pointer, smart_ptr<I_ENode> key, smart_ptr<I_ENode> target);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    smart_ptr<I_ENode> mKeyColumn, mPointerColumn, mTargetColumn;
    smart_ptr<I_Field> mKey, mPointer;
    smart_ptr<I_FldObjectPtr> mTarget;
};

// COPY LINKS by the links present: none for two links on each side, which no node serves.
smart_ptr<I_SqlNode> CreateCopyLinks(const std::string& from1, const std::string& from2, const std::string& to1,
                                     const std::string& to2);

}  // namespace kor::ksql
