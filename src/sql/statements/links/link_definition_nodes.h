#pragma once

#include <array>
#include <string>

#include "kor/enode.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kor/table.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

// CREATE [OR REPLACE] BINARY LINK [IF NOT EXISTS] l ON TABLES (a, b) AS x TO y [ON DELETE rule]
// [OWNER t]. A cardinality of 1 is one record; 0 and anything above 1 are many. With OWNER the
// owner is the link's left table; the first cardinality still goes with the left table.
class Node_CreateBinaryLink final : public SqlNode {
public:
    Node_CreateBinaryLink(std::string name, bool orReplace, bool ifNotExists, std::string first, std::string second,
                          u16 firstCardinality, u16 secondCardinality, EOnDeletion onDelete, std::string owner);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    String mName;
    String mFirst;
    String mSecond;
    u16 mFirstCardinality;
    u16 mSecondCardinality;
    EOnDeletion mOnDelete;
    String mOwner;
    bool mOrReplace;
    bool mIfNotExists;
    smart_ptr<I_Table> mLeft;
    smart_ptr<I_Table> mRight;
};

// DROP LINK l
class Node_DropLink final : public SqlNode {
public:
    explicit Node_DropLink(std::string name);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    String mName;
    smart_ptr<I_Link> mLink;
};

// COPY LINKS FROM ... TO ...: the pairs of existing links copied into others. The three forms
// share the lookup of their links by name, in statement order.
class Node_CopyLinks : public SqlNode {
protected:
    template <class... Names>
    explicit Node_CopyLinks(const Names&... names) : mNames{StringFromUTF8(names)...} {}

    // 0x81502 for the first name that names no link.
    void ResolveLinks(SqlEnvironment& env);

    std::array<String, 3> mNames;
    std::array<smart_ptr<I_Link>, 3> mLinks;
    u32 mCount = 0;
};

// COPY LINKS FROM source TO target: the pairs go into a link of another kind.
class Node_Convert_Link final : public Node_CopyLinks {
public:
    Node_Convert_Link(const std::string& source, const std::string& target);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;
};

// COPY LINKS FROM a AND b TO target: two links that meet in one table become one link.
class Node_Concat_Links final : public Node_CopyLinks {
public:
    Node_Concat_Links(const std::string& first, const std::string& second, const std::string& target);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;
};

// COPY LINKS FROM source TO a AND b: a link becomes two through a new middle record per pair.
class Node_Split_Link final : public Node_CopyLinks {
public:
    Node_Split_Link(const std::string& source, const std::string& first, const std::string& second);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;
};

// CONVERT RDBLINK p.ptr = k.key INTO p.target: the ObjectPtr field p.target, which must point
// to k, gets for each record of p the record of k whose key equals its ptr value.
class Node_Convert_RDBLink final : public SqlNode {
public:
    Node_Convert_RDBLink(smart_ptr<I_ENode> keyColumn, smart_ptr<I_ENode> pointerColumn,
                         smart_ptr<I_ENode> targetColumn);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    smart_ptr<I_ENode> mKeyColumn;
    smart_ptr<I_ENode> mPointerColumn;
    smart_ptr<I_ENode> mTargetColumn;
    smart_ptr<I_Field> mKeyField;
    smart_ptr<I_Field> mPointerField;
    smart_ptr<I_FldObjectPtr> mTargetField;
};

smart_ptr<I_SqlNode> CreateBinaryLinkNode(const std::string& name, bool orReplace, bool ifNotExists,
                                          const std::string& first, const std::string& second, u16 firstCardinality,
                                          u16 secondCardinality, u32 onDelete, const std::string& owner);
// A cardinality written as a number: read whole, and kept at most 65535.
u16 LinkCardinalityOf(const std::string& digits);
smart_ptr<I_SqlNode> CreateDropLink(const std::string& name);
smart_ptr<I_SqlNode> CreateConvertLink(const std::string& source, const std::string& target);
smart_ptr<I_SqlNode> CreateConcatLinks(const std::string& first, const std::string& second, const std::string& third);
smart_ptr<I_SqlNode> CreateSplitLink(const std::string& first, const std::string& second, const std::string& third);
// COPY LINKS FROM first [AND second] TO third [AND fourth]; an empty name is one not written.
// Two names on both sides is no form: 0x0A000.
smart_ptr<I_SqlNode> CreateCopyLinks(const std::string& first, const std::string& second, const std::string& third,
                                     const std::string& fourth);
// The key column is the second reference of the statement, the pointer column the first.
smart_ptr<I_SqlNode> CreateConvertRDBLink(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second,
                                          smart_ptr<I_ENode> target);

}  // namespace kor::ksql
