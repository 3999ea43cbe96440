#pragma once

#include <string>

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
    // OWNER named the second table, which the link then keeps as its left one.
    bool mOwnerIsSecond = false;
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

smart_ptr<I_SqlNode> CreateBinaryLinkNode(const std::string& name, bool orReplace, bool ifNotExists,
                                          const std::string& first, const std::string& second, u16 firstCardinality,
                                          u16 secondCardinality, u32 onDelete, const std::string& owner);
// A cardinality written as a number: read whole, and kept at most 65535.
u16 LinkCardinalityOf(const std::string& digits);
smart_ptr<I_SqlNode> CreateDropLink(const std::string& name);

}  // namespace kor::ksql
