#include "database/views/sql_text_object.h"

#include "frame/hash_map.h"

namespace kor {

namespace {

I_SchemaStorable* SchemaPartOf(I_DatabaseEx* database) {
    return database ? static_cast<I_SchemaStorable*>(database->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

// Puts a flag back when a scope ends, also by an exception.
class RaisedFlag {
public:
    explicit RaisedFlag(bool& flag) : mFlag(flag) { mFlag = true; }
    ~RaisedFlag() { mFlag = false; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& mFlag;
};

}  // namespace

SqlTextObject::SqlTextObject(const SqlTextKind& kind, I_DatabaseEx* database, u32 id, const String& name,
                             const String& text, const smart_ptr<I_Node>& compiled)
    : I_SchemaStorable_Impl(SchemaPartOf(database), kind.item),
      mID(id),
      mName(name),
      mText(text),
      mCompiled(compiled),
      mKind(kind),
      mDatabase(database) {}

SqlTextObject::~SqlTextObject() { RemoveAllGoods(); }

String SqlTextObject::get_Description() const {
    String text(mKind.description);
    text += mName;
    text += "'";
    return text;
}

void SqlTextObject::Rename(const String& name) {
    if (name.caseCompare(mName) == 0) return;
    if (mDatabase) mKind.checkNameIsUnique(*mDatabase, name);
    if (get_CanWriteProperty()) get_Schema()->put_Property(this, mKind.name, name);
    TakeName(name);
}

void SqlTextObject::TakeName(const String& name) {
    const String old = mName;
    mName = name;
    if (mDatabase) (mDatabase->*mKind.names)()->Rename(old, mName, get_NameMapEntry());
}

void SqlTextObject::ChangeText(const String& text) {
    mText = text;
    ChangeCompiled(nullptr);
    if (get_CanWriteProperty()) get_Schema()->put_Property(this, mKind.text, mText);
}

void SqlTextObject::ChangeCompiled(const smart_ptr<I_Node>& compiled) {
    mCompiled = compiled;
    if (compiled || mNotifying) return;
    RaisedFlag notifying(mNotifying);
    NotifyConsumers();
}

void SqlTextObject::StoreProperties() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    schema->put_LongProperty(this, mKind.id, static_cast<i32>(mID));
    schema->put_Property(this, mKind.name, mName);
    // The schema puts a long text into the long-text column and clears the other one.
    schema->put_Property(this, mKind.text, mText);
}

void SqlTextObject::LoadProperties() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    mID = static_cast<u32>(schema->get_LongProperty(this, mKind.id, nullptr));
    const String name = schema->get_Property(this, mKind.name, nullptr);
    if (name != mName) TakeName(name);
    mText = schema->get_Property(this, mKind.text, nullptr);
    if (mText.isEmpty()) mText = schema->get_TextProperty(this, mKind.text, nullptr);
}

void SqlTextObject::DetachFromDatabase() {
    RemoveAllGoods();
    mDatabase = nullptr;
    put_Owner(nullptr);
    put_Schema(nullptr);
    put_ItemRecID(0);
}

void DetachFromDatabase(I_Unknown* object) {
    if (auto* made = dynamic_cast<SqlTextObject*>(object)) made->DetachFromDatabase();
}

}  // namespace kor
