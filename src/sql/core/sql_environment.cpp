/*
 * Holds the state a SQL statement runs with. A view's declared names are either drawn one at a
 * time, with a closing check that none is left over, or put on a finished result all at once.
 * Resolved objects gather in two lists, one carried into copies and one that starts empty in each
 * copy; ForEachTable reports the carried one.
 */
#include "sql/core/sql_environment.h"

#include "expressions/name_lists.h"
#include "index/sort/sort_order.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/goods.h"
#include "kor/view.h"
#include "sql/core/sql_errors.h"

namespace kor::ksql {

namespace {

smart_ptr<I_DatabaseEx> DatabaseFace(I_SqlDatabaseEx* database) {
    return database == nullptr ? smart_ptr<I_DatabaseEx>() : query_interface<I_DatabaseEx>(database);
}

}  // namespace

ViewColumnNames::ViewColumnNames(const std::string& viewName, smart_ptr<Name_List> names)
    : mViewName(StringFromUTF8(viewName)),
      mNames(std::move(names)),
      mCount(mNames ? mNames->get_Names().get_Count() : 0) {}

const String* ViewColumnNames::NextColumnName() {
    // With two names, the first two calls give items 1 and 2, and the third moves to 3 and throws.
    // Without a name list mCount is 0, so the throw comes before mNames is read.
    ++mPosition;
    if (mPosition > mCount) throw xViewError(0x88505, mViewName);
    return &mNames->get_Names().get_Item(mPosition);
}

void ViewColumnNames::CheckAllColumnNamesUsed() const {
    if (mPosition < mCount) throw xViewError(0x88504, mViewName);
}

u32 ViewColumnNames::PositionOf(const String& name) const {
    for (u32 i = 1; i <= mCount; ++i)
        if (mNames->get_Names().get_Item(i).caseCompare(name) == 0) return i;
    return 0;
}

void ViewColumnNames::NameColumns(I_Table& result) const {
    if (mCount == 0) return;
    const u16 columns = result.get_FieldCount();
    if (mCount < columns) throw xViewError(0x88505, mViewName);
    if (mCount > columns) throw xViewError(0x88504, mViewName);
    // Both counts were compared first, so a result of the wrong width is refused before a field is
    // renamed.
    for (u16 i = 1; i <= columns; ++i) {
        const String& name = mNames->get_Names().get_Item(i);
        const smart_ptr<I_Field> field = result.get_Field(i);
        if (field && field->get_Name() != name) field->put_Name(name);
    }
}

SqlEnvironment::SqlEnvironment(I_SqlDatabaseEx* database, std::shared_ptr<const String> text,
                               smart_ptr<BoundValues> values)
    : Environment(DatabaseFace(database), std::move(values)), mSqlDatabase(database), mText(std::move(text)) {}

SqlEnvironment::SqlEnvironment(I_SqlDatabaseEx* database, const String& text, smart_ptr<BoundValues> values)
    : SqlEnvironment(database, std::make_shared<const String>(text), std::move(values)) {}

SqlEnvironment::SqlEnvironment(const SqlEnvironment& other)
    : Environment(other),
      firstCursorOption(other.firstCursorOption),
      cursorLockOption(other.cursorLockOption),
      thirdCursorOption(other.thirdCursorOption),
      intoTargets(other.intoTargets),
      withClause(other.withClause),
      declaredCursors(other.declaredCursors),
      enclosingSql(other.enclosingSql),
      affectedCount(other.affectedCount),
      changeFlags(other.changeFlags),
      selectListPosition(other.selectListPosition),
      databaseSwitched(other.databaseSwitched),
      mSqlDatabase(other.mSqlDatabase),
      mText(other.mText) {
    // mOwnTouched stays empty here, and a field missing from the list above, such as rowLimit,
    // starts at its default.
    for (I_Goods* object : other.mTouched) mTouched.AddItem(object);
}

SqlEnvironment::~SqlEnvironment() = default;

void SqlEnvironment::put_SqlDatabase(I_SqlDatabaseEx* newDatabase) {
    // Both must change together, or get_SqlDatabase and the base class would stand on different
    // databases.
    mSqlDatabase = newDatabase;
    put_Database(DatabaseFace(newDatabase).get());
}

const String& SqlEnvironment::get_SqlText() const noexcept {
    static const String kEmpty;
    return mText ? *mText : kEmpty;
}

void SqlEnvironment::CheckStatement() const {
    if (!statement) throw xInternalError(0x99000);
}

void SqlEnvironment::AddTouched(I_Goods* object) {
    if (object == nullptr) return;
    // The lists are checked apart because a copy may hold the object in mTouched from its
    // original, yet not in mOwnTouched.
    if (!mTouched.Include(object)) mTouched.AddItem(object);
    if (!mOwnTouched.Include(object)) mOwnTouched.AddItem(object);
}

void ForEachTable(const SqlEnvironment& env, smart_ptr<I_Consumer> consumer) {
    for (I_Goods* object : env.get_Touched()) consumer->AddGoods(object);
}

CursorDef* CursorDefs::Find(const String& name) {
    const auto found = mPositions.find(std::u16string(name.view()));
    return found == mPositions.end() ? nullptr : &items.get_Item(found->second);
}

bool CursorDefs::Add(CursorDef record) {
    // The name is copied into the map before the record is moved away. Items count from 1, so the
    // third cursor gets position 3, which stays right as the list grows.
    if (!mPositions.try_emplace(std::u16string(record.name.view()), items.get_Count() + 1).second) return false;
    items.AddItem(std::move(record));
    return true;
}

}  // namespace kor::ksql
