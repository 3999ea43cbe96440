#include "sql/database/sql_pools.h"

#include <antlr/ANTLRException.hpp>
#include <cstring>

#include "frame/error_codes.h"
#include "frame/notification/consumer_imp.h"
#include "kor/goods.h"
#include "kshared/base/exception.h"
#include "kshared/text/conversion.h"
#include "sql/database/sql_database.h"
#include "sql/walker/KSQL_TreeParser.hpp"

namespace kor::ksql {

SqlParserSet::SqlParserSet() : mWalker(std::make_unique<KSQL_TreeParser>()) {}

SqlParserSet::~SqlParserSet() = default;

smart_ptr<StatementList> SqlParserSet::MakeStatements(const String& text) {
    const std::string utf8 = text.toUTF8();
    const antlr::RefAST tree = mParser.ParseStatements(utf8);
    // The walker's own refusals of a tree are syntax errors of the text, like the parser's.
    try {
        mWalker->mInTrigger = false;
        mWalker->mNewAlias.clear();
        mWalker->mOldAlias.clear();
        mWalker->mDepth = 0;
        mWalker->mText = utf8;
        smart_ptr<StatementList> statements = mWalker->statement_list(tree);
        mWalker->mText = {};
        return statements;
    } catch (const antlr::ANTLRException& failure) {
        mWalker->mText = {};
        throw xKSQLException(err::kSyntaxError, failure.toString().c_str());
    } catch (...) {
        mWalker->mText = {};
        throw;
    }
}

SqlParserPool& get_SqlParserPool() {
    static SqlParserPool* pool = new SqlParserPool;
    return *pool;
}

// A plan's ear for the objects it was checked against.
class PlanConsumer final : public Unknown_Over<Consumer_Imp, I_Consumer> {
public:
    EConsumerKind get_ConsumerKind() const override { return kConsumerTable; }
    String get_Description() const override { return String("cached statement plan"); }

private:
    ~PlanConsumer() override = default;
};

SqlPlan::SqlPlan(std::unique_ptr<EnvironmentList> list, const String& planText)
    : environments(std::move(list)), text(planText), consumer(new PlanConsumer) {
    for (const SqlEnvironment* env : *environments) ForEachTable(*env, consumer);
    goodsCount = consumer->get_GoodsCount();
}

SqlPlan::~SqlPlan() { consumer->RemoveAllGoods(); }

bool SqlPlan::get_IsStale() const { return consumer->get_LostGoods() || consumer->get_GoodsCount() != goodsCount; }

namespace {

// Equal texts unit for unit; the units are compared as bytes, which equality allows.
bool SameText(const String& a, const String& b) {
    const i32 length = a.length();
    return length == b.length() && std::memcmp(a.c_str(), b.c_str(), size_t(length) * sizeof(UChar)) == 0;
}

}  // namespace

SqlPlan* SqlPlanPool::Find(const String& text) {
    for (u32 i = 1; i <= mPlans.get_Count(); ++i) {
        SqlPlan* plan = mPlans.get_Item(i);
        if (!SameText(plan->text, text)) continue;
        if (!plan->get_IsStale()) return plan;
        mPlans.RemoveItemByIndex(i);
        return nullptr;
    }
    return nullptr;
}

void SqlPlanPool::Store(std::unique_ptr<SqlPlan> plan) {
    if (mPlans.get_Count() == kCapacity) mPlans.RemoveItemByIndex(1);
    mPlans.AddItem(plan.release());
}

void ClearPlanPool(const SqlEnvironment& env) {
    if (I_SqlDatabaseEx* database = env.get_SqlDatabase())
        if (SqlPlanPool* pool = database->get_SqlPlanPool()) pool->Clear();
}

}  // namespace kor::ksql
