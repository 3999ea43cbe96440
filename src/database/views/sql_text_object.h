#pragma once

#include "database/schema/schema_storable.h"
#include "frame/notification/consumer_imp.h"
#include "frame/notification/goods_imp.h"
#include "kor/database.h"
#include "kor/node.h"
#include "kshared/base/foreign_plugin.h"

namespace kor {

class HashMap;

namespace schema_kind {
// The rows of the properties that views and stored procedures store.
inline constexpr SchemaKind kProcedureName = 110;
inline constexpr SchemaKind kProcedureID = 111;
inline constexpr SchemaKind kProcedureText = 112;
inline constexpr SchemaKind kViewID = 129;
inline constexpr SchemaKind kViewName = 130;
inline constexpr SchemaKind kViewText = 131;
}  // namespace schema_kind

// What tells a view from a stored procedure besides its interface: its rows in the item-kind
// table, how it presents itself to its producers, and the name space of the database it lives in.
struct SqlTextKind {
    SchemaKind item;
    SchemaKind id;
    SchemaKind name;
    SchemaKind text;
    EConsumerKind consumer;
    // The description is this, the name and a closing quote.
    const char* description;
    HashMap* (I_DatabaseEx::*names)();
    // Throws when the database has an object of this kind under the name.
    void (*checkNameIsUnique)(const I_Database& database, const String& name);
};

// A schema object of a database that holds SQL text: its identity, its text, and the compiled
// form that the SQL layer makes of the text and caches here. The SQL layer registers the object
// as a consumer of every table the text reads; a notice from one of them, or a new text, drops
// the compiled form, and the object tells its own consumers in turn, so that what was compiled
// against it is made again too.
//
// The database is borrowed. It lets go of the object (`DetachFromDatabase`) when it drops it
// or closes; a holder then keeps an object that reaches nothing. One made while its database
// is closed borrows nothing from the start.
//
// Counting and `QueryInterface` come from the final class.
class SqlTextObject : public Goods_Imp, public Consumer_Imp, public I_SchemaStorable_Impl, public ForeignPlugin_imp {
public:
    EConsumerKind get_ConsumerKind() const override { return mKind.consumer; }
    String get_Description() const override;

    // The ID, the name and the text, in this order. A text of 504 characters or more goes to
    // the long-text column.
    void StoreProperties() override;
    void LoadProperties() override;

    // Stops hearing from producers, which a dropped object must not hold back, and forgets the
    // database and its schema.
    virtual void DetachFromDatabase();
    // The database that lists the object; null once dropped, or for one made while its
    // database was closed.
    I_DatabaseEx* get_OwningDatabase() const noexcept { return mDatabase; }

protected:
    SqlTextObject(const SqlTextKind& kind, I_DatabaseEx* database, u32 id, const String& name, const String& text,
                  const smart_ptr<I_Node>& compiled);
    ~SqlTextObject() override;

    // The object as the database's name map holds it.
    virtual void* get_NameMapEntry() = 0;

    // A name that differs only in letter case changes nothing; a taken one throws and changes
    // nothing.
    void Rename(const String& name);
    // Takes the text and drops the compiled form.
    void ChangeText(const String& text);
    // Null drops the compiled form and tells the object's consumers.
    void ChangeCompiled(const smart_ptr<I_Node>& compiled);

    u32 mID;
    String mName;
    String mText;
    smart_ptr<I_Node> mCompiled;

private:
    // The name changes only here: the database's name map points at `mName`.
    void TakeName(const String& name);

    const SqlTextKind& mKind;
    I_DatabaseEx* mDatabase;
    // Raised while the object tells its consumers: producers that consume each other would
    // otherwise pass the notice round for ever.
    bool mNotifying = false;
};

// The interface operations that a view and a stored procedure share, over `SqlTextObject`.
template <class Interface>
class SqlTextObjectOf : public Interface, public SqlTextObject {
public:
    u32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { Rename(name); }
    smart_ptr<I_Node> get_SqlObject() const override { return mCompiled; }
    void put_SqlObject(const smart_ptr<I_Node>& compiled) override { ChangeCompiled(compiled); }

protected:
    using SqlTextObject::SqlTextObject;
    ~SqlTextObjectOf() override = default;

    void* get_NameMapEntry() override { return static_cast<Interface*>(this); }
};

// Lets go of a view or stored procedure that the database made; one of another class is left alone.
void DetachFromDatabase(I_Unknown* object);

}  // namespace kor
