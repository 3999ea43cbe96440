/*
 * Gives query tests a database and a short path from statement nodes to text rows. The static
 * builders make the nodes, `Statement` adds ordering and limits, `Check` ties the result to a new
 * environment, and `Execute` runs it there and reads its cursor. `Execute` takes no statement but
 * uses the one stored in `env`, so a `Check` has to come first, and `ColumnNames` likewise needs a
 * finished run. Derived fixtures share the database and can add rows or tables of their own.
 */
#pragma once

// A RAM SQL database with one table, people (id Long indexed, name String, score Long
// nullable), and a way to run checked statement nodes and read their cursor as text rows.

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "database/storage/storage_place.h"
#include "expressions/constants.h"
#include "expressions/factories/expression_factories.h"
#include "expressions/name_lists.h"
#include "expressions/node_explain.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/values/value.h"
#include "sql/core/sql_environment.h"
#include "sql/query/query_factories.h"
#include "support/code_of.h"

namespace kor::ksql::test {

struct Person {
    i32 id;
    const char* name;
    std::optional<i32> score;
};

class QueryTest : public testing::Test {
protected:
    QueryTest() : sql(CreateSqlDatabase(kStorageRAM)), db(query_interface<I_Database>(sql.get())) {
        // The location is set before `Create`, which needs to know where the database goes.
        // `place` is usable here because it is declared, and so constructed, before `sql` and
        // `db`.
        db->put_Location(place.Location("query"));
        db->Create();
        people = db->CreateTable(String("people"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        people->AddField(String("id"), kTypeLong, kFieldIndexed, nullptr);
        people->AddField(String("name"), kTypeString, kFieldNullable, nullptr);
        people->AddField(String("score"), kTypeLong, kFieldNullable, nullptr);
    }
    ~QueryTest() override {
        // The environment and the table are released before `Close`. Left to the member
        // destructors, they would go only after this body, with the database already closed.
        env.reset();
        people = nullptr;
        db->Close();
    }

    void Add(std::initializer_list<Person> rows) {
        for (const Person& row : rows) {
            people->SetBlank(kKeepOldValue);
            people->get_Field(String("id"))->get_ValueForChange(kKeepOldValue)->put_Long(row.id);
            people->get_Field(String("name"))->get_ValueForChange(kKeepOldValue)->put_String(String(row.name));
            const smart_ptr<I_Value> score = people->get_Field(String("score"))->get_ValueForChange(kKeepOldValue);
            // The score is written in both cases, so a row without one stores an explicit NULL
            // rather than relying on what `SetBlank` leaves in the field.
            if (row.score)
                score->put_Long(*row.score);
            else
                score->put_IsNull(true);
            people->AddRecord();
        }
    }

    // A fresh statement environment, as the statement road makes one for each statement.
    SqlEnvironment& NewEnvironment() {
        // Replacing `env` destroys the previous environment, so a reference returned by an earlier
        // call must not be used after this. A test that still needs an earlier cursor has to hold
        // its own pointer to it.
        env = std::make_unique<SqlEnvironment>(query_interface<I_SqlDatabaseEx>(sql.get()).get(), String(), nullptr);
        return *env;
    }

    void Check(const smart_ptr<I_SqlNode>& statement) {
        SqlEnvironment& e = NewEnvironment();
        // The environment keeps the statement so that `Execute` can run it later, and more than
        // once, without checking it again.
        e.statement = statement;
        statement->Check(&e);
    }
    // Runs the statement the last `Check` checked, in the same environment.
    std::vector<std::string> Execute() {
        // Clearing the cursor first keeps a run that produces none from returning the rows of the
        // run before. A test holding its own pointer to the old cursor keeps it.
        env->resultCursor = nullptr;
        env->statement->Execute(env.get(), nullptr);
        return ReadRows(env->resultCursor);
    }
    std::vector<std::string> Run(const smart_ptr<I_SqlNode>& statement) {
        Check(statement);
        return Execute();
    }
    u32 RunCode(const smart_ptr<I_SqlNode>& statement) {
        // Covers both steps, so the code alone does not tell whether `Check` or `Execute` failed.
        // A run without failure gives 0.
        return kor::test::CodeOf([&] { Run(statement); });
    }

    // Each row as its values joined by "|", NULL as NULL.
    static std::vector<std::string> ReadRows(const smart_ptr<I_Cursor>& cursor) {
        std::vector<std::string> rows;
        // No cursor and a cursor without records both read as an empty list; a test that must tell
        // them apart has to look at the cursor itself.
        if (!cursor) return rows;
        // Records and fields both count from 1. Reading moves the cursor's position, but each call
        // sets it anew, so the same cursor can be read again.
        for (u32 p = 1, n = cursor->get_RecordCount(); p <= n; ++p) {
            cursor->put_Position(p);
            std::string row;
            for (u16 c = 1; c <= cursor->get_FieldCount(); ++c) {
                if (c > 1) row += "|";
                // A person 3, cy, without a score reads as "3|cy|NULL". A stored string "NULL"
                // would look the same.
                const smart_ptr<I_Value> value = cursor->get_Field(c)->get_Value();
                row += value->get_IsNull() ? "NULL" : value->get_String().toUTF8();
            }
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<std::string> ColumnNames() const {
        std::vector<std::string> names;
        // Names come from the cursor's fields, not its records, so they can be read for an empty
        // result too.
        for (u16 c = 1; c <= env->resultCursor->get_FieldCount(); ++c)
            names.push_back(env->resultCursor->get_Field(c)->get_Name().toUTF8());
        return names;
    }

    // Builders of statements as the walker makes them.
    static smart_ptr<I_ENode> Col(const char* name) { return MakeFieldRef(name); }
    static smart_ptr<I_ENode> Col(const char* qualifier, const char* name) {
        return MakeFieldRefByName(qualifier, name);
    }
    static smart_ptr<I_ENode> Int(i64 value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }
    static smart_ptr<I_ENode> Str(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(std::string(text))); }
    static smart_ptr<I_ENode> Cmp(smart_ptr<I_ENode> a, ECompareCode code, smart_ptr<I_ENode> b) {
        return MakeCompare(std::move(a), code, std::move(b));
    }
    static smart_ptr<SelectList_Elem> Elem(smart_ptr<I_ENode> expression, const char* alias = "") {
        return CreateSelectListElemExpr(std::move(expression), alias);
    }
    static smart_ptr<Node_SelectList> List(std::initializer_list<smart_ptr<SelectList_Elem>> elements) {
        smart_ptr<SelectElementList> list(new SelectElementList);
        for (const auto& element : elements) list->AddItem(element);
        return CreateSelectList(list);
    }
    static smart_ptr<Node_TableExpr> From(const char* table, smart_ptr<I_ENode> where = nullptr,
                                          const char* alias = "") {
        smart_ptr<TableRefList> from(new TableRefList);
        from->AddItem(CreateTableNonJoinByName(table, alias));
        return CreateTableExpr(from, std::move(where), nullptr, nullptr);
    }
    struct Key {
        smart_ptr<I_ENode> key;
        bool ascending = true;
    };
    static smart_ptr<I_SqlNode> Statement(smart_ptr<Node_QueryExpr> query, std::initializer_list<Key> orderBy = {},
                                          u32 limit = Node_Select::kNoLimit, u32 offset = 0) {
        // Without sort keys the list stays null instead of being an empty list.
        smart_ptr<OrderByList> keys;
        if (orderBy.size() != 0) {
            keys = smart_ptr<OrderByList>(new OrderByList);
            // NULL ranks below every value, so it comes first in an ascending order and last in a
            // descending one.
            for (const Key& key : orderBy)
                keys->AddItem(CreateSelectOrderByElem(key.key, key.ascending, ENullsPlace::kLowest));
        }
        return CreateSelect(std::move(query), keys, limit, offset);
    }
    static smart_ptr<Node_QueryExpr> Select(smart_ptr<Node_SelectList> list, smart_ptr<Node_TableExpr> from,
                                            bool distinct = false) {
        // The factory's flag means keep duplicates, the reverse of `distinct`, hence the negation.
        // The last argument is the list of INTO variables, which this builder does not offer.
        return CreateQuerySelect(std::move(list), std::move(from), !distinct, nullptr);
    }

    // Declared first and so destroyed last: the storage place outlives the database kept in it.
    kor::test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    smart_ptr<I_Table> people;
    std::unique_ptr<SqlEnvironment> env;
};

using Rows = std::vector<std::string>;

}  // namespace kor::ksql::test
