/*
 * Runs schema statements against a fresh on-disk database for each test and compares the resulting
 * tables, fields, constraints and error codes with expected values. Helpers at the top build
 * statement nodes by hand, and the fixture passes them through Check and then Execute in one
 * environment. Some tests send SQL text through SqlExecute instead, where parsing, compiled CHECK
 * or METHOD texts or the plan pool matter. Outcomes are read back through the database interface,
 * so a test sees the stored schema rather than the node. Failures are compared by numeric error
 * code, with 0 standing for success.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constraints/check_constraint.h"
#include "database/storage/storage_place.h"
#include "expressions/constants.h"
#include "expressions/date_constants.h"
#include "expressions/fields/field_desc.h"
#include "expressions/name_lists.h"
#include "expressions/node_explain.h"
#include "expressions/variables/type_def.h"
#include "fields/calculated/formula_compiler.h"
#include "kor/constraint.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/kor.h"
#include "kor/link.h"
#include "kor/sql.h"
#include "kshared/values/value.h"
#include "sql/core/sql_environment.h"
#include "sql/database/sql_pools.h"
#include "sql/expressions/sql_compilers.h"
#include "sql/expressions/sql_names.h"
#include "sql/statements/tables/table_factories.h"

namespace kor::ksql {
namespace {

// Takes an initializer list so that a call can write its names inline, as in Names({"id"}). The
// list is built as a ColumnName_List and handed out through its base type.
smart_ptr<Name_List> Names(std::initializer_list<const char*> names) {
    const smart_ptr<ColumnName_List> list = make_counted<ColumnName_List>();
    for (const char* name : names) list->AddName(String(name));
    return list;
}

smart_ptr<IndexColumn_List> Keys(std::initializer_list<const char*> names) {
    const smart_ptr<IndexColumn_List> list = make_counted<IndexColumn_List>();
    for (const char* name : names) list->AddColumn(String(name), 0);
    return list;
}

// A length of 0 stands for a column written without one. NOT NULL, DEFAULT, AUTOINCREMENT and
// WORDS are left unset; a test adds them on the returned node before putting it in a statement.
smart_ptr<Node_FieldDef> Column(const char* name, VALUE_TYPE type, u32 length = 0) {
    const smart_ptr<ENode_TypeDef> typeDef = make_counted<ENode_TypeDef>();
    typeDef->type = type;
    typeDef->length = length;
    const smart_ptr<Node_FieldDef> column = make_counted<Node_FieldDef>();
    column->put_Name(String(name));
    column->put_Type(typeDef);
    return column;
}

// Builds a key with exactly one referencing column, while the referenced side may name several,
// which lets a test provoke a count mismatch.
smart_ptr<Tbl_Constraint> ForeignKey(const char* name, const char* column, const char* table,
                                     std::initializer_list<const char*> keys, u32 onDelete = 3) {
    const smart_ptr<Fld_References_Specification> references = make_counted<Fld_References_Specification>();
    references->put_TableName(String(table));
    // With no keys the referenced column list stays unset instead of becoming an empty list.
    // Pointer columns need this form, since naming a key column for them is refused.
    if (keys.size() != 0) references->put_Columns(Names(keys));
    references->put_OnDelete(onDelete);
    const smart_ptr<Tbl_References_Specification> spec = make_counted<Tbl_References_Specification>();
    spec->put_Columns(Names({column}));
    spec->put_References(references);
    return CreateTblConstraintReference(name, spec, 0);
}

// An aggregate, so tests can write it as nested braces: the first inner pair holds the columns, an
// optional second pair the constraints. {{Column("a", kTypeLong)}} is therefore one column and no
// constraints.
struct TableSpec {
    std::vector<smart_ptr<Node_FieldDef>> columns;
    std::vector<smart_ptr<Tbl_Constraint>> constraints;
};

// Location 0 makes a permanent table, and 1 and 2 make temporary ones, as the table kind test
// shows. Columns and constraints keep the order of the spec, which matters when a later constraint
// depends on an earlier one.
smart_ptr<I_SqlNode> CreateTable(const char* name, const TableSpec& spec, u32 location = 0, bool system = false,
                                 bool ifNotExists = false) {
    const smart_ptr<FieldDefList> fields = make_counted<FieldDefList>();
    for (const auto& column : spec.columns) fields->AddItem(column);
    const smart_ptr<ConstraintList> constraints = make_counted<ConstraintList>();
    for (const auto& constraint : spec.constraints) constraints->AddItem(constraint);
    return CreateTableDef(name, location, false, system, fields, constraints, 0, ifNotExists);
}

// All actions go into a single statement, so they are checked together before the first one runs.
// Tests of a refusal as a whole rely on this; separate Alter calls would let the first action take
// effect.
smart_ptr<I_SqlNode> Alter(const char* table, std::initializer_list<smart_ptr<Node_AlterAction>> actions) {
    const smart_ptr<AlterActionList> list = make_counted<AlterActionList>();
    for (const auto& action : actions) list->AddItem(action);
    return CreateAlterTable(table, list);
}

smart_ptr<I_ENode> ColumnRef(const char* name) { return smart_ptr<I_ENode>(new ENode_Field_Desc(name)); }

smart_ptr<ConstraintList> ConstraintsOf(std::initializer_list<smart_ptr<Tbl_Constraint>> items) {
    const smart_ptr<ConstraintList> list = make_counted<ConstraintList>();
    for (const auto& item : items) list->AddItem(item);
    return list;
}

smart_ptr<FieldDefList> FieldsOf(std::initializer_list<smart_ptr<Node_FieldDef>> items) {
    const smart_ptr<FieldDefList> list = make_counted<FieldDefList>();
    for (const auto& item : items) list->AddItem(item);
    return list;
}

class TableStatements : public testing::Test {
protected:
    // The initializers rely on the member order below: sql must exist before db can be queried
    // from it. The location has to be set before Create, which makes the database there.
    TableStatements() : sql(CreateSqlDatabase(kStorageDisk)), db(query_interface<I_Database>(sql.get())) {
        db->put_Location(place.Location("tables"));
        db->Create();
    }
    // Closes the database while place, sql and db are all still alive, since members are destroyed
    // after this body has run.
    ~TableStatements() override { db->Close(); }

    // Checks and runs a statement as the statement road does; answers the change flags.
    u16 Run(const smart_ptr<I_SqlNode>& node) {
        // Each statement gets its own environment, so change flags and the affected count start
        // afresh and nothing carries over from the statement before.
        SqlEnvironment env(query_interface<I_SqlDatabaseEx>(sql.get()).get(), String("statement"), nullptr);
        node->Check(&env);
        node->Execute(&env, nullptr);
        // Reached only when both steps succeed. After a throw lastCount still holds the number
        // from an earlier statement, so read it only after a Run that returned.
        lastCount = env.affectedCount;
        return env.changeFlags;
    }
    // Returns 0 when the statement succeeds, which also means it has taken effect. Only xException
    // is turned into a code; another exception type passes on to the test framework. The code does
    // not tell whether Check or Execute threw.
    u32 FailureCode(const smart_ptr<I_SqlNode>& node) {
        try {
            Run(node);
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    }
    // Stops after Check, so an error code from here proves that the fault is found without
    // executing anything. Even a 0 leaves the schema as it was.
    u32 CheckFailureCode(const smart_ptr<I_SqlNode>& node) {
        SqlEnvironment env(query_interface<I_SqlDatabaseEx>(sql.get()).get(), String("statement"), nullptr);
        try {
            node->Check(&env);
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    }

    smart_ptr<I_Table> Table(const char* name) { return db->get_Table(String(name)); }
    // Answers null for a missing table as well as for a missing field. A test that expects null
    // here should know by other means that the table is there.
    smart_ptr<I_Field> Field(const char* table, const char* name) {
        const smart_ptr<I_Table> t = Table(table);
        return t ? t->get_Field(String(name)) : nullptr;
    }
    smart_ptr<I_Constrainable> ConstraintsOfTable(const char* table) {
        return query_interface<I_Constrainable>(Table(table).get());
    }
    // SetBlank prepares the record buffer and must come first, because values written earlier
    // would belong to the previous contents. Just the one named column is written; the others stay
    // as SetBlank leaves them.
    void AddRow(const char* table, const char* column, i64 value) {
        const smart_ptr<I_Table> t = Table(table);
        t->SetBlank(kChangeWithoutOldValue);
        t->get_Field(String(column))->get_ValueForChange(kChangeWithoutOldValue)->put_LLong(value);
        t->AddRecord();
    }

    // Declared first and so destroyed last: the database pointers below are released before the
    // storage place goes away.
    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    u32 lastCount = 0;
};

// ---------------------------------------------------------------- CREATE TABLE

TEST_F(TableStatements, CreateTableMakesTypedColumnsWithTheirFlagsAndLengths) {
    const smart_ptr<Node_FieldDef> id = Column("id", kTypeULong);
    id->put_NotNull();
    const smart_ptr<Node_FieldDef> pointer = Column("owner", kTypeObjectPtr);
    pointer->put_NotNull();
    // The 1 is the change flag Run returns for a statement that altered the schema; a CREATE that
    // finds its table already there under IF NOT EXISTS returns 0.
    EXPECT_EQ(Run(CreateTable("t", {{id, Column("name", kTypeVarChar, 40), pointer, Column("bin", kTypeVarBinary)}})),
              1);

    const smart_ptr<I_Table> t = Table("t");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->get_FieldCount(), 4);
    EXPECT_EQ(Field("t", "id")->get_Type(), kTypeULong);
    EXPECT_FALSE(Field("t", "id")->get_Nullable());
    EXPECT_EQ(Field("t", "name")->get_Type(), kTypeVarChar);
    EXPECT_TRUE(Field("t", "name")->get_Nullable());
    EXPECT_EQ(Field("t", "name")->get_MaxLength(), 40u);
    EXPECT_FALSE(Field("t", "owner")->get_Nullable());
    // Nothing in the definition asks for an index on this column. The flag comes from the pointer
    // type alone.
    EXPECT_TRUE(Field("t", "owner")->get_Indexed());
    EXPECT_FALSE(t->get_IsTemporary());
}

// Asks the nodes directly for their flags and properties, with no table made. Properties are
// compared by count, so a varchar of length 10 with WORDS must give 2, one for the length and one
// for the words setting.
TEST_F(TableStatements, FieldFlagsAndPropertiesFollowTheDefinition) {
    struct Case {
        VALUE_TYPE type;
        u32 length;
        bool words;
        u16 flags;
        u32 properties;
    } cases[] = {
        {kTypeVarChar, 0, false, kFieldNullable, 0},                   // no length, no maxLen
        {kTypeVarChar, 10, true, kFieldNullable | kFieldByWords, 2},   // maxLen and bywords
        {kTypeLong, 0, true, kFieldNullable | kFieldByWords, 0},       // only the flag
        {kTypeVarBinary, 0, false, kFieldNullable, 1},                 // maxLen even for 0
        {kTypeObjectPtr, 0, true, kFieldNullable | kFieldIndexed, 0},  // indexed; no WORDS
    };
    for (const Case& c : cases) {
        const smart_ptr<Node_FieldDef> column = Column("c", c.type, c.length);
        if (c.words) column->put_Words();
        EXPECT_EQ(column->MakeFieldFlags(), c.flags) << c.type;
        EXPECT_EQ(column->BuildFieldProperties()->get_Count(), c.properties) << c.type;
    }
}

// The four tables live side by side in one database, and each is found by its plain name,
// temporary or not. The system flag and the temporary flag are checked separately so that one
// cannot stand in for the other.
TEST_F(TableStatements, TableKindFollowsTemporaryAndSystem) {
    struct Case {
        const char* name;
        u32 location;
        bool system;
        bool temporary;
        bool isSystem;
    } cases[] = {{"plain", 0, false, false, false},
                 {"local", 1, false, true, false},
                 {"global", 2, false, true, false},
                 {"sys", 0, true, false, true}};
    for (const Case& c : cases) {
        Run(CreateTable(c.name, {{Column("a", kTypeLong)}}, c.location, c.system));
        const smart_ptr<I_Table> t = Table(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->get_IsTemporary(), c.temporary) << c.name;
        EXPECT_EQ(t->get_IsSystem(), c.isSystem) << c.name;
    }
}

TEST_F(TableStatements, IfNotExistsLeavesAnExistingTableAlone) {
    Run(CreateTable("t", {{Column("a", kTypeLong)}}));
    // The second definition has two columns on purpose: had it replaced or extended the table, the
    // field count would no longer be 1.
    EXPECT_EQ(Run(CreateTable("t", {{Column("b", kTypeLong), Column("c", kTypeLong)}}, 0, false, true)), 0);
    EXPECT_EQ(Table("t")->get_FieldCount(), 1);
    EXPECT_NE(FailureCode(CreateTable("t", {{Column("b", kTypeLong)}})), 0u);
}

// Uses CheckFailureCode, so every one of these errors has to come from Check. That also lets all
// cases share the name t, as none of them leaves a table behind.
TEST_F(TableStatements, DefinitionErrorsAreFoundBeforeAnyTableExists) {
    const smart_ptr<Node_FieldDef> untyped = make_counted<Node_FieldDef>();
    untyped->put_Name(String("a"));
    // 129 characters, which is too long for a column name. It gives the same code as 1a, a name
    // refused for its leading digit.
    const std::string longName(129, 'n');
    struct Case {
        TableSpec spec;
        u32 code;
    } cases[] = {
        {{{Column("a", kTypeLong), Column("a", kTypeShort)}}, 0x80501},
        {{{Column(longName.c_str(), kTypeLong)}}, 0x80502},
        {{{Column("1a", kTypeLong)}}, 0x80502},
        {{{untyped}}, 0x8050A},
        {{{Column("a", kTypeLong), Column("b", kTypeLong)}, {CreateTblConstraintPrimary("", Keys({"a", "b"}), 1)}},
         0x0A000},
        {{{Column("a", kTypeLong)}, {ForeignKey("", "a", "missing", {"x"})}}, 0x70503},
        {{{Column("a", kTypeLong)}, {ForeignKey("", "a", "t", {"a", "b"})}}, 0x55000},
    };
    // In the last case one referencing column meets two referenced ones, a and b, and t has no b
    // either. The expected 0x55000 shows that the differing counts are reported ahead of the
    // unknown column.
    for (const Case& c : cases) {
        EXPECT_EQ(CheckFailureCode(CreateTable("t", c.spec)), c.code);
        EXPECT_EQ(Table("t"), nullptr);
    }
}

TEST_F(TableStatements, AFieldThatCannotBeMadeDropsTheNewTable) {
    const smart_ptr<Node_FieldDef> identity = Column("n", kTypeLong);
    identity->put_Autoincrement();
    // The valid column a comes first, so the failure hits a definition that is partly good.
    // Autoincrement is refused on kTypeLong but accepted on kTypeULong below.
    EXPECT_EQ(FailureCode(CreateTable("t", {{Column("a", kTypeLong), identity}})), 0x8050Au);
    EXPECT_EQ(Table("t"), nullptr);

    const smart_ptr<Node_FieldDef> counter = Column("n", kTypeULong);
    counter->put_Autoincrement();
    // Uses the name t again without IF NOT EXISTS, so it would fail if the refused statement had
    // left a table of that name.
    Run(CreateTable("t", {{counter}}));
    EXPECT_TRUE(Field("t", "n")->get_AutoInc());
}

TEST_F(TableStatements, DefaultsAreEvaluatedInTheDatabaseFormats) {
    // The date node needs the database interface at construction, because the text is read with
    // that database's formats. The default is later read back as text and must match what was
    // written.
    const smart_ptr<I_DatabaseEx> ex = query_interface<I_DatabaseEx>(db.get());
    const smart_ptr<Node_FieldDef> day = Column("day", kTypeDate);
    day->put_Default(smart_ptr<I_ENode>(new ENode_Date(std::string("2024-03-05"), ex)));
    const smart_ptr<Node_FieldDef> count = Column("n", kTypeLong);
    count->put_Default(smart_ptr<I_ENode>(new ENode_Int(-10)));
    Run(CreateTable("t", {{day, count, Column("none", kTypeLong)}}));

    EXPECT_EQ(Field("t", "n")->get_DefaultValue()->get_LLong(), -10);
    // A column without a DEFAULT answers a null pointer, not a value object that is null. Callers
    // have to test the pointer before using it.
    EXPECT_EQ(Field("t", "none")->get_DefaultValue(), nullptr);
    const smart_ptr<I_Value> date = Field("t", "day")->get_DefaultValue();
    ASSERT_NE(date, nullptr);
    ASSERT_FALSE(date->get_IsNull());
    UChar text[32] = {};
    date->get_String(text, 32);
    EXPECT_EQ(String(text), String("2024-03-05"));
}

TEST_F(TableStatements, ClockDefaultsTakeTheTimeOfTheDefinition) {
    // Goes through the parser, unlike the test above. The literal -010 must come out as -10: a
    // reader that took the leading zero for octal would give -8.
    sql->SqlExecute(
        String("CREATE TABLE t (d DATE DEFAULT CURRENT_DATE, s DATETIME DEFAULT CURRENT_TIMESTAMP, "
               "n LONG DEFAULT -010, e VARCHAR(5) DEFAULT NULL)"));
    for (const char* column : {"d", "s"}) {
        const smart_ptr<I_Value> value = Field("t", column)->get_DefaultValue();
        ASSERT_NE(value, nullptr) << column;
        EXPECT_FALSE(value->get_IsNull()) << column;
        // The clock values cannot be predicted, so the test asks just for something non-null and
        // non-zero to be stored in the field.
        EXPECT_NE(value->get_LLong(), 0) << column;
    }
    EXPECT_EQ(Field("t", "n")->get_DefaultValue()->get_LLong(), -10);
    const smart_ptr<I_Value> none = Field("t", "e")->get_DefaultValue();
    // DEFAULT NULL may be stored either as no default or as a default that is null; both count as
    // right here.
    EXPECT_TRUE(!none || none->get_IsNull());
}

// ---------------------------------------------------------------- constraints

TEST_F(TableStatements, ColumnKeysAndSelfReferencesAreMadeInWrittenOrder) {
    // The key up refers to T while the table is created as t, and at Check time that table does
    // not exist yet. The statement must therefore recognise its own name, ignoring case. The
    // primary key on id is written ahead of the reference that uses it.
    Run(CreateTable("t", {{Column("id", kTypeLong), Column("parent", kTypeLong), Column("code", kTypeLong)},
                          {CreateTblConstraintPrimary("pk", Keys({"id"}), 1), ForeignKey("up", "parent", "T", {"id"}),
                           CreateTblConstraintUnique("", Keys({"code"}), 0)}}));
    const smart_ptr<I_Constrainable> constraints = ConstraintsOfTable("t");
    ASSERT_NE(constraints->get_Constraint(String("pk")), nullptr);
    EXPECT_EQ(constraints->get_Constraint(String("pk"))->get_Kind(), kConstraintPrimaryKey);
    ASSERT_NE(constraints->get_Constraint(String("up")), nullptr);
    EXPECT_EQ(constraints->get_Constraint(String("up"))->get_Kind(), kConstraintForeignKey);
    // The unique constraint was given no name to look it up by, so its effect is read from the
    // field instead.
    EXPECT_TRUE(Field("t", "code")->get_Unique());
}

TEST_F(TableStatements, AFailingConstraintDropsTheNewTable) {
    // The referenced column does not exist: the key fails once the fields are there.
    EXPECT_EQ(FailureCode(CreateTable("t", {{Column("a", kTypeLong)}, {ForeignKey("", "a", "t", {"zz"})}})), 0x8050Bu);
    EXPECT_EQ(Table("t"), nullptr);
}

// On an object pointer column a REFERENCES clause creates no foreign key constraint. It sets the
// target and deletion rule of the pointer, and the given name becomes that of a database link,
// which is why the constraint lookup on child must find nothing.
TEST_F(TableStatements, ReferencesOnAPointerColumnSetsItsLink) {
    Run(CreateTable("parent", {{Column("id", kTypeLong)}}));
    // The empty key list is required for a pointer, and the 2 is the deletion rule that must
    // reappear unchanged in get_OnDeletion.
    Run(CreateTable("child", {{Column("p", kTypeObjectPtr)}, {ForeignKey("child_parent", "p", "parent", {}, 2)}}));
    const smart_ptr<I_FldObjectPtr> pointer = query_interface<I_FldObjectPtr>(Field("child", "p").get());
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->get_Target(), Table("parent"));
    EXPECT_EQ(pointer->get_OnDeletion(), static_cast<EOnDeletion>(2));
    EXPECT_NE(db->get_Link(String("child_parent")), nullptr);
    EXPECT_EQ(ConstraintsOfTable("child")->get_Constraint(String("child_parent")), nullptr);
    // Naming a key column of a pointer is refused once the column exists.
    EXPECT_EQ(FailureCode(
                  Alter("child", {CreateAlterAddConstraints(ConstraintsOf({ForeignKey("", "p", "parent", {"id"})}))})),
              0x55501u);
}

TEST_F(TableStatements, CreateIndexChecksBothKindsAndMakesOneConstraint) {
    Run(CreateTable("t", {{Column("a", kTypeLong), Column("b", kTypeLong)}}));
    // The first argument asks for a unique index. It is stored as a unique constraint under the
    // index name, and the count of 1 shows that no separate index entry is added beside it.
    Run(CreateIndexDef(true, "i", "t", Keys({"a"})));
    const smart_ptr<I_Constrainable> constraints = ConstraintsOfTable("t");
    ASSERT_NE(constraints->get_Constraint(String("i")), nullptr);
    EXPECT_EQ(constraints->get_Constraint(String("i"))->get_Kind(), kConstraintUnique);
    EXPECT_EQ(constraints->get_ConstraintCount(), 1);
    EXPECT_TRUE(Field("t", "a")->get_Unique());

    // With a already unique under the name i, the cases cover in turn a second unique index on a,
    // a plain index on a, the name i used again for b, an index over two columns, and a table that
    // does not exist.
    struct Case {
        smart_ptr<I_SqlNode> node;
        u32 code;
    } cases[] = {
        {CreateIndexDef(true, "j", "t", Keys({"a"})), 0x2350E},
        {CreateIndexDef(false, "j", "t", Keys({"a"})), 0x23510},
        {CreateIndexDef(false, "i", "t", Keys({"b"})), 0x2350A},
        {CreateIndexDef(false, "j", "t", Keys({"a", "b"})), 0x0A000},
        {CreateIndexDef(false, "j", "missing", Keys({"a"})), 0x70503},
    };
    for (const Case& c : cases) EXPECT_EQ(FailureCode(c.node), c.code);
    // Succeeds only if the refused cases left no trace: the name j must still be free and b still
    // without an index.
    Run(CreateIndexDef(false, "j", "t", Keys({"b"})));
    EXPECT_TRUE(Field("t", "b")->get_Indexed());
}

TEST_F(TableStatements, PrimaryKeyAddedToATableWithOneNamesBothKeys) {
    Run(CreateTable(
        "t", {{Column("a", kTypeLong), Column("b", kTypeLong)}, {CreateTblConstraintPrimary("pk", Keys({"a"}), 1)}}));
    // Written out instead of using FailureCode because the message parts matter too. Text 2 names
    // the new key, shown by a placeholder as it was given no name, and text 3 names the key the
    // table already has.
    try {
        Run(Alter("t", {CreateAlterAddConstraints(ConstraintsOf({CreateTblConstraintPrimary("", Keys({"b"}), 1)}))}));
        FAIL();
    } catch (const xException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), 0x23509u);
        EXPECT_EQ(String(failure.get_Text(2)), String("[AUTO GENERATED]"));
        EXPECT_EQ(String(failure.get_Text(3)), String("pk"));
    }
}

TEST_F(TableStatements, CheckConstraintsAreMadeFromTheirOwnText) {
    InstallSqlCompilers();
    // The compilers are installed outside the fixture and would stay in place for later tests. A
    // destructor clears both, so this also happens when an ASSERT leaves the test early.
    struct Uninstall {
        ~Uninstall() {
            InstallConditionCompiler(nullptr);
            InstallFormulaCompiler(nullptr);
        }
    } uninstall;
    sql->SqlExecute(String("CREATE TABLE t (a LONG CHECK (a > 0), b LONG, CONSTRAINT pair CHECK (b > a))"));
    const smart_ptr<I_Table> t = Table("t");
    // Answers 0 when the record is stored and the error code when a constraint refuses it. Both
    // columns are set each time, so no value from the previous attempt plays a part.
    const auto add = [&](i64 a, i64 b) -> u32 {
        t->SetBlank(kChangeWithoutOldValue);
        t->get_Field(String("a"))->get_ValueForChange(kChangeWithoutOldValue)->put_LLong(a);
        t->get_Field(String("b"))->get_ValueForChange(kChangeWithoutOldValue)->put_LLong(b);
        try {
            t->AddRecord();
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    };
    EXPECT_EQ(add(1, 2), 0u);
    // The two refusals come from different constraints. (-1, 2) satisfies b > a but breaks a > 0,
    // while (3, 2) satisfies a > 0 but breaks b > a. With (1, 2) accepted, the count must stay at
    // 1.
    EXPECT_EQ(add(-1, 2), 0x23504u);
    EXPECT_EQ(add(3, 2), 0x23504u);
    EXPECT_EQ(t->get_RecordCount(), 1u);
    const smart_ptr<I_Constraint> pair = ConstraintsOfTable("t")->get_Constraint(String("pair"));
    ASSERT_NE(pair, nullptr);
    // The kept text is the bare condition, without the CHECK keyword and its parentheses.
    EXPECT_EQ(CheckConditionText(*pair), String("b > a"));

    // Added to an existing table, a column's CHECK may read one of its fields at most; a
    // table-level one may read several.
    const auto failure = [&](const char* text) -> u32 {
        try {
            sql->SqlExecute(String(text));
        } catch (const xException& error) {
            return error.get_ErrorCode();
        }
        return 0;
    };
    EXPECT_EQ(failure("ALTER TABLE t ADD c LONG CHECK (c > a + b)"), 0x99000u);
    // The stored record (1, 2) gets no value for the new c, so c > a alone would not be true for
    // it. The IS NULL branch lets the record through, and the condition reads just one other
    // field, a.
    EXPECT_EQ(failure("ALTER TABLE t ADD c LONG CHECK (c IS NULL OR c > a)"), 0u);
    // The stored record has no c: the wide condition is UNKNOWN for it and refuses.
    EXPECT_EQ(failure("ALTER TABLE t ADD CONSTRAINT wide CHECK (c > a + b)"), 0x23504u);
}

// ---------------------------------------------------------------- ALTER TABLE

TEST_F(TableStatements, AlterChecksEveryActionAgainstTheTableBeforeTheStatement) {
    Run(CreateTable("t", {{Column("a", kTypeLong)}}));
    EXPECT_EQ(FailureCode(Alter("missing", {CreateAlterDropColumn(ColumnRef("a"), 0)})), 0x70503u);
    // The drop is checked against the table as it stands before the statement, where c does not
    // exist yet. Because of that the add in front of it must not take effect either.
    EXPECT_EQ(FailureCode(Alter("t", {CreateAlterAddColumns(FieldsOf({Column("c", kTypeLong)}), nullptr),
                                      CreateAlterDropColumn(ColumnRef("c"), 0)})),
              0x8050Bu);
    EXPECT_EQ(Field("t", "c"), nullptr);
    // A differs from the existing a only in case and still counts as a duplicate.
    EXPECT_EQ(FailureCode(Alter("t", {CreateAlterAddColumns(FieldsOf({Column("A", kTypeLong)}), nullptr)})), 0x80501u);
}

TEST_F(TableStatements, NotNullColumnNeedsADefaultOnceTheTableHasRecords) {
    Run(CreateTable("t", {{Column("a", kTypeLong)}}));
    const smart_ptr<Node_FieldDef> strict = Column("b", kTypeLong);
    strict->put_NotNull();
    // NOT NULL without a default is accepted here because the table is still empty.
    Run(Alter("t", {CreateAlterAddColumns(FieldsOf({strict}), nullptr)}));
    AddRow("t", "a", 1);
    AddRow("t", "a", 2);
    const smart_ptr<Node_FieldDef> late = Column("c", kTypeLong);
    late->put_NotNull();
    // Two records now exist and would have no value for c, hence the refusal. The same node is
    // used again below with a default of 7, and the affected count of 2 matches the two stored
    // records.
    EXPECT_EQ(FailureCode(Alter("t", {CreateAlterAddColumns(FieldsOf({late}), nullptr)})), 0x23511u);
    late->put_Default(smart_ptr<I_ENode>(new ENode_Int(7)));
    Run(Alter("t", {CreateAlterAddColumns(FieldsOf({late}), nullptr)}));
    EXPECT_EQ(lastCount, 2u);
    EXPECT_EQ(Field("t", "c")->get_DefaultValue()->get_LLong(), 7);
}

TEST_F(TableStatements, SetAndDropDefault) {
    Run(CreateTable("t", {{Column("a", kTypeLong)}}));
    Run(Alter("t", {CreateAlterSetDefault(ColumnRef("a"), smart_ptr<I_ENode>(new ENode_Int(5)))}));
    EXPECT_EQ(Field("t", "a")->get_DefaultValue()->get_LLong(), 5);
    Run(Alter("t", {CreateAlterDropDefault(ColumnRef("a"))}));
    EXPECT_EQ(Field("t", "a")->get_DefaultValue(), nullptr);
    // A column without a default keeps having none.
    Run(Alter("t", {CreateAlterDropDefault(ColumnRef("a"))}));
    EXPECT_EQ(Field("t", "a")->get_DefaultValue(), nullptr);
    EXPECT_EQ(FailureCode(Alter("t", {CreateAlterDropDefault(ColumnRef("zz"))})), 0x8050Bu);
    EXPECT_EQ(FailureCode(Alter("t", {CreateAlterSetDefault(ColumnRef("zz"), smart_ptr<I_ENode>(new ENode_Int(1)))})),
              0x8050Bu);
}

TEST_F(TableStatements, ChangeRenamesRetypesAndKeepsTheWrittenDefault) {
    Run(CreateTable("t", {{Column("a", kTypeShort), Column("b", kTypeLong)}}));
    AddRow("t", "a", 12);
    const smart_ptr<Node_FieldDef> wider = Column("c", kTypeLLong);
    wider->put_Default(smart_ptr<I_ENode>(new ENode_Int(3)));
    // A single action changes name, type and default together. The one stored record is reported
    // as affected.
    Run(Alter("t", {CreateAlterChange("a", wider, nullptr)}));
    EXPECT_EQ(Field("t", "a"), nullptr);
    ASSERT_NE(Field("t", "c"), nullptr);
    EXPECT_EQ(Field("t", "c")->get_Type(), kTypeLLong);
    EXPECT_EQ(Field("t", "c")->get_DefaultValue()->get_LLong(), 3);
    EXPECT_EQ(lastCount, 1u);

    // A later action finds the column under its new name.
    Run(Alter("t", {CreateAlterModify(Column("c", kTypeLong), nullptr), CreateAlterDropColumn(ColumnRef("b"), 1)}));
    EXPECT_EQ(Field("t", "c")->get_Type(), kTypeLong);
    EXPECT_EQ(Field("t", "b"), nullptr);
    // The first action is valid by itself; the unknown zz in the second decides the result of the
    // statement.
    EXPECT_EQ(FailureCode(Alter("t", {CreateAlterChange("c", Column("c", kTypeLong), nullptr),
                                      CreateAlterChange("zz", Column("y", kTypeLong), nullptr)})),
              0x8050Bu);
}

TEST_F(TableStatements, DropPrimaryKeyIndexAndConstraintRemoveWhatTheyName) {
    Run(CreateTable("t", {{Column("a", kTypeLong), Column("b", kTypeLong), Column("c", kTypeLong)},
                          {CreateTblConstraintPrimary("pk", Keys({"a"}), 1)}}));
    Run(CreateIndexDef(false, "ib", "t", Keys({"b"})));
    Run(CreateIndexDef(true, "uc", "t", Keys({"c"})));
    const smart_ptr<I_Constrainable> constraints = ConstraintsOfTable("t");
    // Three, because a plain index such as ib is kept among the constraints just like the primary
    // key and the unique one.
    ASSERT_EQ(constraints->get_ConstraintCount(), 3);

    Run(Alter("t", {CreateAlterDropPrimary()}));
    EXPECT_EQ(query_interface<I_TableEx>(Table("t").get())->get_PrimaryKey(), nullptr);
    Run(CreateDropIndex("ib", "t"));
    EXPECT_EQ(constraints->get_Constraint(String("ib")), nullptr);
    EXPECT_FALSE(Field("t", "b")->get_Indexed());
    // A name the table does not have refuses the whole statement before anything goes.
    EXPECT_EQ(FailureCode(Alter("t", {CreateAlterDropConstraint("uc"), CreateAlterDropConstraint("unknown")})),
              0x23506u);
    EXPECT_EQ(FailureCode(Alter("t", {CreateAlterDropConstraint("uc"), CreateAlterDropIndex("unknown")})), 0x23506u);
    // Both refused statements began with a valid drop of uc. The count is still 1, so uc has
    // survived them and can be dropped next. The same constraints pointer is used throughout and
    // shows the current state after each statement.
    EXPECT_EQ(constraints->get_ConstraintCount(), 1);
    Run(Alter("t", {CreateAlterDropConstraint("uc")}));
    EXPECT_EQ(constraints->get_ConstraintCount(), 0);
}

TEST_F(TableStatements, RenameRefusesANameInUse) {
    Run(CreateTable("t", {{Column("a", kTypeLong)}}));
    Run(CreateTable("u", {{Column("a", kTypeLong)}}));
    // U collides with the existing table u because names are compared without regard to case.
    // Renaming t to its own name is refused with the same code.
    EXPECT_EQ(FailureCode(Alter("t", {CreateAlterRename("U")})), 0x70506u);
    EXPECT_EQ(FailureCode(Alter("t", {CreateAlterRename("t")})), 0x70506u);
    Run(Alter("t", {CreateAlterRename("v")}));
    EXPECT_EQ(Table("t"), nullptr);
    EXPECT_NE(Table("v"), nullptr);
}

TEST_F(TableStatements, ARenameThatAStoredCheckOrFormulaTextWouldNotSurviveIsRefused) {
    InstallSqlCompilers();
    struct Uninstall {
        ~Uninstall() {
            InstallConditionCompiler(nullptr);
            InstallFormulaCompiler(nullptr);
        }
    } uninstall;
    // The texts are compiled again by name at each open; none of them is rewritten.
    sql->SqlExecute(
        String("CREATE TABLE t (a LONG, b LONG, n LONG, twice LONG METHOD('a * 2'), CONSTRAINT pos CHECK (t.b > 0)); "
               "CREATE TABLE w (p LONG CHECK (p > 0), q LONG METHOD('p + 1'), r LONG)"));
    // Turns the outcome into one string so that code and culprit are compared at once. The code is
    // printed in decimal: 0x23506 refused by the constraint pos reads "144646 pos". Text 2 of the
    // error carries the name of the constraint or computed field.
    const auto refusal = [](auto rename) -> std::string {
        try {
            rename();
        } catch (const xException& failure) {
            return std::to_string(failure.get_ErrorCode()) + " " + String(failure.get_Text(2)).toUTF8();
        }
        return "renamed";
    };
    const std::string restricted = std::to_string(0x23506u);
    // The check pos says t.b, so it depends on the table name as well as the field name, and
    // either rename would break it. The next lines call put_Name on the field directly, which
    // shows that the rule holds outside ALTER TABLE too.
    EXPECT_EQ(refusal([&] { sql->SqlExecute(String("ALTER TABLE t RENAME u")); }), restricted + " pos");
    EXPECT_EQ(refusal([&] { Field("t", "b")->put_Name(String("c")); }), restricted + " pos");
    EXPECT_EQ(refusal([&] { Field("t", "a")->put_Name(String("c")); }), restricted + " twice");
    // Texts that name neither the table nor the field let them go.
    EXPECT_EQ(refusal([&] { Field("t", "n")->put_Name(String("m")); }), "renamed");
    // The texts stored with w name p but never the table, so the table may be renamed. The
    // generated constraint name keeps the old table name, which is why the last refusal still
    // reports CK_w_p.
    EXPECT_EQ(refusal([&] { sql->SqlExecute(String("ALTER TABLE w RENAME v")); }), "renamed");
    EXPECT_EQ(refusal([&] { Field("v", "r")->put_Name(String("rr")); }), "renamed");
    EXPECT_EQ(refusal([&] { Field("v", "p")->put_Name(String("pp")); }), restricted + " CK_w_p");

    // Reopening makes the stored texts compile again from their names, so a rename that had broken
    // one would show here. The compilers must still be installed, and they are, since the guard
    // runs only at the end of the test.
    db->Close();
    db->Open();
    ASSERT_NE(Field("t", "a"), nullptr);
    ASSERT_NE(Field("t", "b"), nullptr);
    EXPECT_NE(Field("t", "m"), nullptr);
    EXPECT_NE(Field("v", "p"), nullptr);
    EXPECT_NE(Field("v", "rr"), nullptr);
    EXPECT_EQ(refusal([&] { sql->SqlExecute(String("INSERT INTO t (a, b) VALUES (1, 0)")); }),
              std::to_string(0x23504u) + " pos");
    sql->SqlExecute(String("INSERT INTO t (a, b) VALUES (3, 1)"));
    const smart_ptr<I_Table> t = Table("t");
    // Moves to the first record, which is (3, 1) because the insert before it was refused. The
    // formula a * 2 must then give 6.
    t->put_RecID(1);
    EXPECT_EQ(t->get_Field(String("twice"))->get_Value()->get_LLong(), 6);
}

// ---------------------------------------------------------------- the statement road

TEST_F(TableStatements, EverySchemaStatementEmptiesThePlanPoolAndIsNotKept) {
    const smart_ptr<I_SqlDatabaseEx> ex = query_interface<I_SqlDatabaseEx>(sql.get());
    const smart_ptr<BoundValues> values(new BoundValues);
    // The order matters: each statement works on what the earlier ones left, from creating t to
    // dropping it.
    const char* statements[] = {"CREATE TABLE t (a LONG)", "ALTER TABLE t ADD b LONG", "CREATE INDEX i ON t (a)",
                                "DROP INDEX i ON t", "DROP TABLE t"};
    for (const char* text : statements) {
        sql->SqlExecute(String("commit"), values);
        // Makes sure that the pool holds a plan first, since otherwise a count of 0 afterwards
        // would prove nothing. It is exactly 1 in each round because the previous schema statement
        // emptied the pool and did not add itself.
        ASSERT_EQ(ex->get_SqlPlanPool()->get_Count(), 1u) << text;
        sql->SqlExecute(String(text), values);
        EXPECT_EQ(ex->get_SqlPlanPool()->get_Count(), 0u) << text;
    }
    // Also when the statement then fails.
    sql->SqlExecute(String("commit"), values);
    EXPECT_THROW(sql->SqlExecute(String("ALTER TABLE nowhere ADD b LONG"), values), xException);
    EXPECT_EQ(ex->get_SqlPlanPool()->get_Count(), 0u);
}

// ---------------------------------------------------------------- DROP TABLE

TEST_F(TableStatements, DropTableWithAndWithoutIfExists) {
    // With the last argument true a missing table is no error, and the returned 0 reports that
    // nothing changed.
    EXPECT_EQ(Run(CreateDropTable("missing", 0, true)), 0);
    EXPECT_EQ(FailureCode(CreateDropTable("missing", 0, false)), 0x70503u);
    Run(CreateTable("t", {{Column("a", kTypeLong)}}));
    EXPECT_EQ(Run(CreateDropTable("t", 1, false)), 1);
    EXPECT_EQ(Table("t"), nullptr);
}

TEST_F(TableStatements, DropTableCascadeRemovesReferencingKeysAndRestrictRefuses) {
    Run(CreateTable("parent", {{Column("id", kTypeLong)}, {CreateTblConstraintPrimary("", Keys({"id"}), 1)}}));
    Run(CreateTable("child", {{Column("p", kTypeLong)}, {ForeignKey("fk", "p", "parent", {"id"})}}));
    // The referencing table is never the owner: RESTRICT drops it.
    EXPECT_EQ(FailureCode(CreateDropTable("parent", 1, false)), 0x23001u);
    EXPECT_NE(Table("parent"), nullptr);
    EXPECT_NE(ConstraintsOfTable("child")->get_Constraint(String("fk")), nullptr);

    // With 0 the drop goes through and takes the foreign key of child with it. The table child
    // itself stays, and as nothing refers to it, the stricter form below can drop it.
    Run(CreateDropTable("parent", 0, false));
    EXPECT_EQ(Table("parent"), nullptr);
    EXPECT_EQ(ConstraintsOfTable("child")->get_Constraint(String("fk")), nullptr);
    Run(CreateDropTable("child", 1, false));
    EXPECT_EQ(Table("child"), nullptr);
}

}  // namespace
}  // namespace kor::ksql
