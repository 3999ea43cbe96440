#pragma once

#include <string>

#include "expressions/name_lists.h"
#include "sql/query/table_ref.h"

namespace kor::ksql {

// source PIVOT (aggregate(x) FOR column IN (v1, v2, ...)) AS alias, an item of a FROM list.
// It runs nothing itself: checking the SELECT that holds it rewrites that SELECT into a
// grouped query over the source, in which each select element that names v, in any letter
// case, becomes aggregate(IF(column = 'v', x, NULL)) under its alias or as written, and every
// other plain column a grouping key.
// A pivot anywhere else (inside a join, or as a query of its own) is refused when checked.
class Node_Table_Pivot final : public Node_TableRef {
public:
    Node_Table_Pivot(smart_ptr<Node_TableRef> source, smart_ptr<I_ENode> aggregate, std::string pivotColumn,
                     smart_ptr<Name_List> values, std::string alias);

    void Dump(I_OStream& stream) override;
    // 0x0A000: a pivot that the rewrite did not reach.
    void Check(SqlEnvironment* env) override;

    const smart_ptr<Node_TableRef>& get_Source() const noexcept { return mSource; }
    const smart_ptr<I_ENode>& get_Aggregate() const noexcept { return mAggregate; }
    const std::string& get_PivotColumn() const noexcept { return mPivotColumn; }
    const smart_ptr<Name_List>& get_Values() const noexcept { return mValues; }
    const std::string& get_Alias() const noexcept { return mAlias; }

private:
    ~Node_Table_Pivot() override;

    smart_ptr<Node_TableRef> mSource;
    smart_ptr<I_ENode> mAggregate;
    std::string mPivotColumn;
    smart_ptr<Name_List> mValues;
    std::string mAlias;
};

// The tree walker's maker of a pivot; the texts are UTF-8 as written.
smart_ptr<Node_TableRef> CreateTablePivot(smart_ptr<Node_TableRef> source, smart_ptr<I_ENode> aggregate,
                                          const std::string& pivotColumn, smart_ptr<Name_List> values,
                                          const std::string& alias);

}  // namespace kor::ksql
