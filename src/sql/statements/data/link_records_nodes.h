#pragma once

#include <memory>
#include <vector>

#include "sql/statements/data/insert_nodes.h"

namespace kor {
class I_Link;
}

namespace kor::ksql {

// The records of one side of LINK or UNLINK RECORDS: a list of record numbers (literals or
// bound values), or a query whose single column holds them.
class Node_Link_ListOfRecords final : public SqlNode {
public:
    Node_Link_ListOfRecords() = default;
    ~Node_Link_ListOfRecords() override;

    void put_ValueList(smart_ptr<ValueRow> values) noexcept { mValues = std::move(values); }
    void put_Subquery(smart_ptr<I_SqlNode> query) noexcept { mSubquery = std::move(query); }
    const smart_ptr<ValueRow>& get_ValueList() const noexcept { return mValues; }
    const smart_ptr<I_SqlNode>& get_Subquery() const noexcept { return mSubquery; }

    // Prepares the numbers in the statement's environment, or checks the query in an
    // environment of its own, which sees no bound value.
    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;

    // The record numbers of one execution, in order. A query must give one column (0x21503);
    // a number that no RecID can be names no record of `table` (0x70504).
    std::vector<RecID> CollectRecordIDs(smart_ptr<Node_Explain> explain, const String& table);

private:
    smart_ptr<ValueRow> mValues;
    smart_ptr<I_SqlNode> mSubquery;
    std::unique_ptr<SqlEnvironment> mQueryEnvironment;
};

// LINK RECORDS ... OF a WITH [EACH] RECORDS ... OF b [USING link], and UNLINK ... FROM: adds
// or removes pairs of records of one link, side 1's record first. Without EACH the lists pair
// up in order; a single record of side 1 beside several of side 2 pairs with each of them.
class Node_LinkRecords final : public SqlNode {
public:
    Node_LinkRecords(const String& linkName, const String& firstTable, smart_ptr<Node_Link_ListOfRecords> firstList,
                     const String& secondTable, smart_ptr<Node_Link_ListOfRecords> secondList, bool each, bool link);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

    const String& get_LinkName() const noexcept { return mLinkName; }
    const String& get_FirstTable() const noexcept { return mFirstTable; }
    const String& get_SecondTable() const noexcept { return mSecondTable; }
    const smart_ptr<Node_Link_ListOfRecords>& get_FirstList() const noexcept { return mFirstList; }
    const smart_ptr<Node_Link_ListOfRecords>& get_SecondList() const noexcept { return mSecondList; }
    bool get_Each() const noexcept { return mEach; }
    // True for LINK, false for UNLINK.
    bool get_IsLink() const noexcept { return mLinkFlag; }
    const smart_ptr<I_Link>& get_Link() const noexcept { return mLink; }
    bool get_FirstIsSideOne() const noexcept { return mFirstIsSideOne; }

private:
    String mLinkName;
    String mFirstTable;
    String mSecondTable;
    smart_ptr<Node_Link_ListOfRecords> mFirstList;
    smart_ptr<Node_Link_ListOfRecords> mSecondList;
    bool mEach;
    bool mLinkFlag;
    smart_ptr<I_Link> mLink;
    bool mFirstIsSideOne = true;
};

}  // namespace kor::ksql
