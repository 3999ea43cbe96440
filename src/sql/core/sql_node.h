#pragma once

#include "expressions/node.h"
#include "kor/enode.h"
#include "kor/sql.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"

namespace kor {
class Node_Explain;
}

namespace kor::ksql {

class SqlEnvironment;
class Subquery;

// A statement or a clause of one, as the tree walker builds it from a statement text. The
// statement road drives it through two phases on one environment: `Check` resolves names and
// validates against the database, `Execute` does the work and leaves its answer (a cursor, a
// count, change flags) in the environment.
//
// A checked node is run many times: by a cached plan, a view, a trigger, a procedure body, a
// loop or a correlated subquery. `Execute` therefore never changes what `Check` decided; what
// one run needs lives in that run.
class I_SqlNode : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 0x7A2;

    virtual void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) = 0;
    virtual void Check(SqlEnvironment* env) = 0;
    // The subquery of an expression node that runs one (a scalar subquery, EXISTS, IN and the
    // comparisons with ANY or ALL), found without a cast by the walks over expression trees.
    virtual Subquery* get_OwnSubquery() noexcept { return nullptr; }
};

// The base of every statement node: one count for its `I_Node` and `I_SqlNode` faces, and the
// two phases doing nothing until a class gives them work.
class SqlNode : public Node, public I_SqlNode {
public:
    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<SqlNode, I_Node, I_SqlNode>(this, iid);
    }

    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;

protected:
    ~SqlNode() override = default;
};

// The targets of SELECT ... INTO and FETCH ... INTO: variables or parameters, in order.
using TargetList = ArrayOfSmartPtrs<I_ENode>;

// Checks a cursor's shape against its targets: more columns than targets, or no row where one
// is required, is 0x21501; fewer columns, or several rows, is 0x21502.
void CheckRowCardinality(const smart_ptr<I_Cursor>& cursor, const TargetList& targets, bool exactlyOneRow);
// Assigns the cursor's current row to the targets, column by column.
void CursorRowToValues(const smart_ptr<I_Cursor>& cursor, const TargetList& targets);

// What the walker answers for a form that builds no node.
smart_ptr<I_ENode> MakeEmptyNode(smart_ptr<I_Unknown> object, const String& name, smart_ptr<I_ENode> expression);

}  // namespace kor::ksql
