/*
 * Writes the database's own properties and its children to the schema, and builds them again from
 * it. LoadChildren goes through one kind of child at a time: LoadChildrenOf finds the rows of that
 * kind, CreateChild finds or makes the object for each row, and the object then loads itself.
 * Tables read only their own row at that point, and LoadEachPendingTable reads the rest later. A
 * child that fails is noted in mUnloaded and taken out of the lists again, unless the code defined
 * it or the key does not fit, which ends the load with the exception.
 */
#include <algorithm>
#include <string>

#include "constraints/foreign_key.h"
#include "database/object/database_imp.h"
#include "database/object/database_kinds.h"
#include "database/views/stored_procedure.h"
#include "database/views/view.h"
#include "frame/error_codes.h"
#include "index/styles/index_style.h"
#include "kor/constraint.h"
#include "kor/engine.h"
#include "kor/exceptions.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"
#include "links/link_imp.h"
#include "links/values/link_on_values_n.h"
#include "table/table.h"

namespace kor {

namespace {

constexpr const char* kStaticModelPlace = "Static model";
constexpr const char* kReadSchemaPlace =
    "Exception catched during read of system tables. It is recommended to Clone the database.\n";

// A key that does not fit would make one child after another fail and be left out as if it were
// damaged, so both loaders pass this kind of failure on instead of skipping the child.
bool IsKeyFailure(const xException& e) { return dynamic_cast<const xEncryptionError*>(&e) != nullptr; }

}  // namespace

// A Link_Imp holds its schema part as a member, and other links are asked for the interface. A
// null link gives null, and so does a link without such a part, so callers test the result.
I_SchemaStorable* SchemaPartOf(const smart_ptr<I_Link>& link) {
    if (auto* imp = dynamic_cast<Link_Imp*>(link.get())) return &imp->get_SchemaPart();
    return static_cast<I_SchemaStorable*>(link ? link->QueryInterface(I_SchemaStorable::kIID) : nullptr);
}

// ---- the database's own properties

void Database_imp::StoreProperties() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    SaveSettings();
    // Each value goes under the kind that LoadProperties reads it back from, so a kind changed
    // here has to change there too.
    schema->put_LongProperty(this, database_kind::kDateFormat, static_cast<i32>(mDateFormat.mDateFormat));
    // The separators are stored as character codes: a '/' goes into the schema as the number 47.
    schema->put_LongProperty(this, database_kind::kDateSep, mDateFormat.mDateSep);
    schema->put_LongProperty(this, database_kind::kTimeSep, mDateFormat.mTimeSep);
    schema->put_LongProperty(this, database_kind::kDateBound, mDateFormat.mCenturyBound);
    schema->put_LongProperty(this, database_kind::kDateCentury1, static_cast<i32>(mDateFormat.mFirstCentury));
    schema->put_LongProperty(this, database_kind::kDateCentury2, static_cast<i32>(mDateFormat.mSecondCentury));
    if (get_IsEncrypted()) SaveEncryptionState();
}

void Database_imp::LoadProperties() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    LoadSettings();
    mDateFormat.mDateFormat =
        static_cast<EDateFormat>(schema->get_LongProperty(this, database_kind::kDateFormat, nullptr));
    // The code comes back as text and is parsed into a number again, so a stored "47" becomes '/'.
    mDateFormat.mDateSep = static_cast<UChar>(schema->get_Property(this, database_kind::kDateSep, nullptr).parseUInt());
    mDateFormat.mTimeSep = static_cast<UChar>(schema->get_Property(this, database_kind::kTimeSep, nullptr).parseUInt());
    mDateFormat.mCenturyBound = static_cast<u16>(schema->get_LongProperty(this, database_kind::kDateBound, nullptr));
    const i32 first = schema->get_LongProperty(this, database_kind::kDateCentury1, nullptr);
    const i32 second = schema->get_LongProperty(this, database_kind::kDateCentury2, nullptr);
    // A century of 0 counts as not set, and the usual pair 1900 and 2000 takes its place. Each of
    // the two is tested alone, so a stored first century of 1800 with a second of 0 gives 1800 and
    // 2000.
    mDateFormat.mFirstCentury = first != 0 ? static_cast<u32>(first) : 1900;
    mDateFormat.mSecondCentury = second != 0 ? static_cast<u32>(second) : 2000;
    CheckDataKey();
}

// ---- children

void Database_imp::StoreChildren() {
    const smart_ptr<I_Schema> schema = get_Schema();
    for (const auto& style : mIndexStyles)
        if (auto* stored = dynamic_cast<IndexStyle*>(style.get())) {
            // The style needs its schema before it is saved, because the two calls that follow are
            // not given one.
            stored->put_Schema(schema);
            stored->Save(false);
            stored->SaveToSchema();
        }
    ForEachUserTable([&](const smart_ptr<I_TableEx>& table) {
        if (table->get_IsTemporary()) return;
        if (auto storable = query_interface<I_SchemaStorable>(table)) {
            storable->put_Schema(schema);
            storable->Save(false);
        }
    });
    // Links come after the tables, since a link's row names its tables and fields by ID. Null and
    // temporary links may be passed on as they are, because SaveLink ignores them.
    for (u32 i = 1; i <= get_LinkCount(); ++i) SaveLink(get_LinkAt(i));
}

void Database_imp::SaveLink(const smart_ptr<I_Link>& link) {
    if (!link || link->get_IsTemporary()) return;
    if (I_SchemaStorable* part = SchemaPartOf(link)) {
        part->put_Owner(this);
        part->Save(false);
    }
}

void Database_imp::LoadChildren() {
    // Diagnose reports every line in this list as a fault, so lines left from an earlier load
    // would be held against this one.
    mUnloaded.clear();
    i64 highest = 0;
    // Styles, views, procedures and triggers are built anew from their rows, so their lists start
    // empty, along with the name maps of the last three. Tables and links are not emptied: those
    // that the code defined are already listed, and CreateChild matches them to their rows by
    // name.
    mIndexStyles.MakeEmpty();
    LoadChildrenOf(schema_kind::kIndexStyle, schema_kind::kIndexStyleID, highest);
    // The counter ends above both its old value and the highest stored ID: 3 with a highest of 7
    // gives 8. It moves on even when no row was found, so 3 with a highest of 0 gives 4. The other
    // counters below work the same way.
    mIndexStyleID = std::max<u32>(mIndexStyleID, static_cast<u32>(highest)) + 1;

    highest = 0;
    const u32 tables = LoadChildrenOf(schema_kind::kTable, database_kind::kTableID, highest);
    mTableID = static_cast<i32>(std::max<i64>(mTableID, highest) + 1);
    CheckStaticTablesLoaded(tables);

    highest = 0;
    mViews.MakeEmpty();
    mViewNames = HashMap();
    LoadChildrenOf(schema_kind::kView, schema_kind::kViewID, highest);
    mViewID = static_cast<i32>(std::max<i64>(mViewID, highest) + 1);

    highest = 0;
    // The tables have to be listed by now, because LoadLink finds both sides of a link by table
    // ID.
    const u32 links = LoadChildrenOf(schema_kind::kLink, schema_kind::kLinkID, highest);
    mLinkID = static_cast<i32>(std::max<i64>(mLinkID, highest) + 1);
    CheckLoadedLinks(links);

    highest = 0;
    mProcedures.MakeEmpty();
    mProcedureNames = HashMap();
    LoadChildrenOf(schema_kind::kProcedure, schema_kind::kProcedureID, highest);
    mProcedureID = static_cast<i32>(std::max<i64>(mProcedureID, highest) + 1);

    highest = 0;
    mTriggers.MakeEmpty();
    mTriggerNames = HashMap();
    mTriggerNameCopies.clear();
    LoadChildrenOf(schema_kind::kTrigger, database_kind::kTriggerID, highest);
    mTriggerID = static_cast<i32>(std::max<i64>(mTriggerID, highest) + 1);
}

// Raises `highest` to the largest ID among the rows of this kind and returns the number of rows
// found. Without a schema or any row set it returns 0 and leaves `highest` alone.
u32 Database_imp::LoadChildrenOf(SchemaKind kind, SchemaKind idKind, i64& highest) {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return 0;
    const smart_ptr<BitSet> rows = schema->FindItems(get_ItemRecID(), kind);
    if (!rows) return 0;
    // Tables leave their contents for later; the database learns so once every table has its
    // row, so that the look-ups of the tables still to come do not wait for those before them.
    // Some tables need theirs before the open ends (`Table::LoadOwnRow`).
    bool contentsLeft = false;
    bool contentsNow = false;
    rows->ForEach_1_Bit([&](RecID rec) {
        // A child that fails keeps its ID taken: its files may still be there.
        bool found = false;
        const i32 id = schema->get_LongPropertyOfItem(rec, idKind, &found);
        if (found) highest = std::max<i64>(highest, id);
        const ChildCounts before = CountChildren();
        // A child that the code defined and the schema contradicts, or a key that does not
        // fit, fails the open; any other child that fails is skipped.
        bool definedInCode = false;
        smart_ptr<I_SchemaStorable> child;
        try {
            if ((child = CreateChild(kind, rec))) {
                // CreateChild adds an object to one of the lists when it makes a new one, and adds
                // none when it finds one by name. Equal counts before and after therefore mark a
                // child that the code defined. If CreateChild itself throws, the flag is still
                // false and the row is skipped, unless the key is at fault.
                definedInCode = CountChildren() == before;
                // The load calls below take no arguments, so the owner and the row number must be
                // in place first.
                child->put_Owner(this);
                child->put_ItemRecID(rec);
                auto* table = kind == schema_kind::kTable ? dynamic_cast<Table*>(child.get()) : nullptr;
                if (table == nullptr) {
                    child->Load();
                } else {
                    contentsLeft = true;
                    if (!table->LoadOwnRow()) contentsNow = true;
                }
                // This has to follow the table's load directly: EnterLoadedTable takes the last
                // table of the list, which is this one only until the next row is handled.
                if (kind == schema_kind::kTable && !definedInCode) EnterLoadedTable();
            }
        } catch (const xException& e) {
            if (definedInCode || IsKeyFailure(e)) throw;
            LogWarning(kReadSchemaPlace, e.get_ErrorString().c_str(), true);
            // The note comes before the removal, while the child can still give its name.
            NoteUnloaded(kind, child, rec, e);
            ForgetChildrenSince(before);
        }
    });
    if (contentsLeft) {
        mTablesPending = true;
        // A table found before by its name is read again before it serves.
        mTableNames.Renew();
    }
    if (contentsNow) LoadTableContents();
    // Rows whose child was skipped are counted as well, so this can be more than the number of
    // children now listed.
    return rows->get_Count();
}

void Database_imp::LoadEachPendingTable() {
    // The index stays put when a table fails, because its removal moves the next one into its
    // place: if table 2 of 3 goes, the former table 3 is now number 2. The count is read again on
    // each round for the same reason.
    for (u32 i = 1; i <= mTables.get_Count();) {
        // Held by a counted pointer, so that the table outlives its removal from the list in the
        // handler below.
        const smart_ptr<I_Table> held = mTables.get_Item(i);
        auto* table = dynamic_cast<Table*>(held.get());
        if (table == nullptr || !table->get_ContentsPending()) {
            ++i;
            continue;
        }
        const ChildCounts before = CountChildren();
        try {
            table->LoadContents();
            ++i;
        } catch (const xException& e) {
            if (table->get_IsStatic() || IsKeyFailure(e)) throw;
            LogWarning(kReadSchemaPlace, e.get_ErrorString().c_str(), true);
            NoteUnloaded(schema_kind::kTable, smart_ptr<I_SchemaStorable>(table), table->get_ItemRecID(), e);
            // `before` was taken with this table already listed, so what its contents added must
            // go before the table does. With 5 tables before and 6 after, removing the failed one
            // first would bring the count to 5, and the added one would stay.
            ForgetChildrenSince(before);
            RemoveTableObject(smart_ptr<I_TableEx>(table));
        }
    }
}

void Database_imp::NoteUnloaded(SchemaKind kind, const smart_ptr<I_SchemaStorable>& child, RecID rec,
                                const xException& e) {
    String line;
    String name;
    if (const auto table = query_interface<I_Table>(child.get())) name = table->get_Name();
    if (const auto link = query_interface<I_Link>(child.get())) name = link->get_Name();
    switch (kind) {
        case schema_kind::kTable:
            line = String("Table ");
            break;
        case schema_kind::kLink:
            line = String("Link ");
            break;
        default:
            line = String("Schema item ");
    }
    // A child that failed before it had a name is told by its row: a table in row 12 gives "Table
    // of schema row 12 did not load and is left out: " and then the error text.
    if (name.length() != 0) {
        line += String("\"");
        line += name;
        line += String("\"");
    } else {
        line += String("of schema row ");
        line += String(std::to_string(rec).c_str());
    }
    line += String(" did not load and is left out: ");
    line += e.get_ErrorString();
    mUnloaded.push_back(std::move(line));
}

// A table read from the schema got its name only while it loaded.
void Database_imp::EnterLoadedTable() {
    const smart_ptr<I_Table> table = mTables.get_Item(mTables.get_Count());
    // A table that the look-up already gives under its name is not entered a second time.
    if (table && mTableNames.Find(table->get_Name()) != static_cast<void*>(table.get()))
        mTableNames.Add(table->get_Name(), table.get());
}

// Six numbers are enough to undo a failed load, because new children go to the end of their lists.
Database_imp::ChildCounts Database_imp::CountChildren() const {
    return {mTables.get_Count(), mLinks.get_Count(),      mIndexStyles.get_Count(),
            mViews.get_Count(),  mProcedures.get_Count(), mTriggers.get_Count()};
}

// Takes children off the end of each list until the counts are back: with 3 views before and 5
// now, the fifth goes and then the fourth. Views, procedures and triggers keep their schema rows,
// unlike in the Drop methods, so the next open can try them again.
void Database_imp::ForgetChildrenSince(const ChildCounts& before) {
    while (mTables.get_Count() > before.tables) {
        const smart_ptr<I_Table> table = mTables.get_Item(mTables.get_Count());
        if (auto tableEx = query_interface<I_TableEx>(table)) {
            RemoveTableObject(tableEx);
        } else {
            mTables.RemoveItemByIndex(mTables.get_Count());
        }
    }
    while (mLinks.get_Count() > before.links) {
        const smart_ptr<I_Link> link = mLinks.get_Item(mLinks.get_Count());
        mLinks.RemoveItemByIndex(mLinks.get_Count());
        // Tables keep their own lists of links, so the link has to leave those as well. A side
        // beyond the link's table count is not asked for, and a table that does not list the link
        // is left alone.
        for (ELinkSide side : {kLeftSide, kRightSide})
            if (side <= link->get_TableCount())
                if (auto table = query_interface<I_TableEx>(link->get_Table(side));
                    table && TableListsLink(*table, link.get()))
                    table->RemoveLink(link);
    }
    while (mIndexStyles.get_Count() > before.styles) mIndexStyles.RemoveItemByIndex(mIndexStyles.get_Count());
    while (mViews.get_Count() > before.views) {
        const smart_ptr<I_View> view = mViews.get_Item(mViews.get_Count());
        mViewNames.Remove(view->get_Name(), view.get());
        mViews.RemoveItemByIndex(mViews.get_Count());
        DetachFromDatabase(view.get());
    }
    while (mProcedures.get_Count() > before.procedures) {
        const smart_ptr<I_StoredProcedure> procedure = mProcedures.get_Item(mProcedures.get_Count());
        mProcedureNames.Remove(procedure->get_Name(), procedure.get());
        mProcedures.RemoveItemByIndex(mProcedures.get_Count());
        DetachFromDatabase(procedure.get());
    }
    while (mTriggers.get_Count() > before.triggers) {
        const smart_ptr<I_Trigger> trigger = mTriggers.get_Item(mTriggers.get_Count());
        // UnlistTrigger looks under the name copied when the trigger was registered, so the entry
        // is found even if loading changed the name. ForgetTrigger would not do here, as it also
        // removes the schema row.
        UnlistTrigger(trigger);
        trigger->put_Table(nullptr);
    }
}

// Returns the object that the row belongs to, not yet loaded in full, or null when there is
// nothing to load. LoadChildrenOf passes over a null without a warning or a note in mUnloaded.
smart_ptr<I_SchemaStorable> Database_imp::CreateChild(SchemaKind kind, u32 rec) {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return nullptr;
    // For a database "Shop" and a row named "Orders" the warning begins "Shop.Orders was missed".
    // It is given only when the database itself is static and warnings are on.
    auto missedInCode = [&](const String& name) {
        if (!get_IsStatic() || gWarningsMode != kWarningsOn) return;
        String text = get_Name();
        text += ".";
        text += name;
        text += " was missed in static-way definitions.";
        LogWarning(kStaticModelPlace, text.c_str(), true);
    };
    // Found and new tables alike get the parent and the encryptors here, before LoadChildrenOf has
    // them read their rows.
    auto handOverSettings = [&](const smart_ptr<I_TableEx>& table) {
        if (auto localizable = query_interface<I_Localizable>(table)) localizable->put_Parent(this, false);
        if (auto* encryptable = dynamic_cast<Encryptable_Imp*>(table.get())) {
            encryptable->put_Encryptors(get_Encryptor(), get_Decryptor());
            Encryptable_Imp::AddChild(encryptable);
        }
    };

    switch (kind) {
        case schema_kind::kTable: {
            const String name = schema->get_PropertyOfItem(rec, database_kind::kTableName, nullptr);
            if (smart_ptr<I_TableEx> table = FindTable(name)) {
                handOverSettings(table);
                return query_interface<I_SchemaStorable>(table);
            }
            missedInCode(name);
            smart_ptr<I_TableEx> table = NewBlankTable();
            handOverSettings(table);
            smart_ptr<I_SchemaStorable> part = query_interface<I_SchemaStorable>(table);
            if (!part)
                throw xInternalError(err::kInvalidParameter, "A table without a schema part cannot be read back");
            return part;
        }
        case schema_kind::kLink: {
            const String name = schema->get_PropertyOfItem(rec, schema_kind::kLinkName, nullptr);
            if (smart_ptr<I_Link> link = get_Link(name)) {
                I_SchemaStorable* part = SchemaPartOf(link);
                // The flag records where the link came from: true for one that was there before
                // its row was read, false for one built from the row below.
                if (part) part->put_IsStatic(true);
                return smart_ptr<I_SchemaStorable>(part);
            }
            missedInCode(name);
            smart_ptr<I_Link> link = LoadLink(rec, name);
            I_SchemaStorable* part = SchemaPartOf(link);
            if (part) part->put_IsStatic(false);
            return smart_ptr<I_SchemaStorable>(part);
        }
        case schema_kind::kIndexStyle: {
            const String name = schema->get_PropertyOfItem(rec, schema_kind::kIndexStyleName, nullptr);
            auto style = make_counted<IndexStyle>(this, name, false, 0);
            mIndexStyles.AddItem(smart_ptr<I_IndexStyle>(style.get()));
            // LoadFromSchema is given no row, so the row number has to be set before it.
            style->put_ItemRecID(rec);
            style->LoadFromSchema();
            return smart_ptr<I_SchemaStorable>(style.get());
        }
        case schema_kind::kTrigger: {
            // Without a factory no trigger can be made and the row is passed over. Its ID has been
            // counted by then, so it is not given out again.
            if (mTriggerFactory == nullptr) return nullptr;
            const i32 id = schema->get_LongPropertyOfItem(rec, database_kind::kTriggerID, nullptr);
            const String name = schema->get_PropertyOfItem(rec, database_kind::kTriggerName, nullptr);
            smart_ptr<I_Trigger> trigger(mTriggerFactory(smart_ptr<I_DatabaseEx>(this), id, name));
            if (!trigger) return nullptr;
            RegisterTrigger(trigger);
            return query_interface<I_SchemaStorable>(trigger);
        }
        case schema_kind::kView: {
            const String name = schema->get_PropertyOfItem(rec, schema_kind::kViewName, nullptr);
            auto view = make_counted<View>(smart_ptr<I_DatabaseEx>(this), name);
            RegisterView(view);
            return view;
        }
        case schema_kind::kProcedure: {
            const String name = schema->get_PropertyOfItem(rec, schema_kind::kProcedureName, nullptr);
            auto procedure = make_counted<StoredProcedure>(smart_ptr<I_DatabaseEx>(this), name);
            RegisterStoredProcedure(procedure);
            return procedure;
        }
        default:
            return nullptr;
    }
}

// Temporary tables are never stored: one that the code defined has no row to find.
void Database_imp::CheckStaticTablesLoaded(u32 stored) {
    // Differing counts alone are no failure. With 5 rows of which one was skipped there are 4
    // tables, each with a row number, and the loop throws nothing. A stored kind of table with row
    // number 0 was matched by no row, and that one throws.
    if (get_TableCount() == stored) return;
    for (u32 i = 1; i <= get_TableCount(); ++i) {
        smart_ptr<I_TableEx> table = get_UserTableAt(i);
        if (table && table->get_IsTemporary()) continue;
        auto storable = query_interface<I_SchemaStorable>(table);
        if (table && (!storable || storable->get_ItemRecID() == 0))
            throw xTableError(err::kTableNotFound, table->get_Name());
    }
}

void Database_imp::CheckLoadedLinks(u32 stored) {
    if (mLinks.get_Count() == stored) return;
    for (u32 i = 1; i <= std::min(stored, mLinks.get_Count()); ++i) {
        const smart_ptr<I_Link> link = mLinks.get_Item(i);
        I_SchemaStorable* part = SchemaPartOf(link);
        // Row number 0 means that no schema row was matched to this link.
        if (part && part->get_ItemRecID() == 0) throw xLinkError(err::kLinkNotFound, link->get_Name());
    }
}

// ---- links rebuilt from their rows

smart_ptr<I_Link> Database_imp::LoadLink(u32 rec, const String& name) {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return nullptr;
    auto number = [&](SchemaKind kind) { return schema->get_LongPropertyOfItem(rec, kind, nullptr); };
    const i32 type = number(schema_kind::kLinkType);
    // Table IDs are stored in full 32 bits; field IDs and the side types are 16 bits wide.
    const i32 leftID = number(schema_kind::kLinkLeftTable);
    // An ID of 0 stands for no table. If the left table was itself left out of the load, the link
    // fails here, and LoadChildrenOf leaves it out too and notes why.
    smart_ptr<I_TableEx> left = leftID != 0 ? query_interface<I_TableEx>(get_TableByID(leftID)) : nullptr;
    if (!left) {
        String id;
        id.setInt(leftID);
        throw xTableError(err::kTableNotFound, id);
    }

    // This kind of link is the field itself, seen through its link interface. The field came with
    // its table, so nothing is built and only the name is set.
    if (type == kLinkObjectPtr) {
        const smart_ptr<I_Field> field = left->get_FieldByID(static_cast<u16>(number(schema_kind::kLinkLeftField)));
        smart_ptr<I_Link> link = query_interface<I_Link>(field);
        if (link) link->put_Name(name);
        return link;
    }
    // Null for a type not handled here makes LoadChildrenOf pass over the row without a note.
    if (type != kLinkBinary && type != kLinkOnValues) return nullptr;

    const smart_ptr<I_TableEx> right = query_interface<I_TableEx>(get_TableByID(number(schema_kind::kLinkRightTable)));
    const auto onDelete = static_cast<EOnDeletion>(number(schema_kind::kLinkDeletionControl));
    if (type == kLinkBinary) {
        const u32 leftType = static_cast<u16>(number(schema_kind::kLinkLeftType));
        const u32 rightType = static_cast<u16>(number(schema_kind::kLinkRightType));
        const auto storage = static_cast<EStorageType>(number(schema_kind::kLinkStorageType));
        smart_ptr<PropertyContainer> properties = Create_Binary_Link_Properties(
            smart_ptr<I_Unknown>(static_cast<I_Table*>(left.get())),
            smart_ptr<I_Unknown>(static_cast<I_Table*>(right.get())), leftType, rightType, onDelete, storage);
        return MakeLinkObject(name, kLinkBinary, smart_ptr<I_PropertyContainer>(properties.get()), true, false);
    }

    const auto onUpdate = static_cast<EOnUpdate>(number(schema_kind::kLinkUpdateControl));
    // A link on several pairs lists the field IDs of each side, joined by commas.
    const std::vector<u16> keyIDs =
        ParseFieldIDList(schema->get_PropertyOfItem(rec, schema_kind::kLinkLeftField, nullptr));
    const std::vector<u16> ptrIDs =
        ParseFieldIDList(schema->get_PropertyOfItem(rec, schema_kind::kLinkRightField, nullptr));
    // The two lists pair up by position: "3,4" on the left and "1,2" on the right link field 3
    // with 1 and field 4 with 2. One ID on each side goes on to the single-pair code below.
    if (keyIDs.size() > 1 || ptrIDs.size() > 1) {
        // Lists of unequal length, such as "3,4" against "1", leave a field without a partner, so
        // the link is refused whole. A field that is gone from its table has the same effect in
        // the loop.
        if (!right || keyIDs.size() != ptrIDs.size()) throw xLinkError(err::kLinkNotFound, name);
        const smart_ptr<FieldList> keys = make_counted<FieldList>();
        const smart_ptr<FieldList> ptrs = make_counted<FieldList>();
        for (size_t i = 0; i < keyIDs.size(); ++i) {
            smart_ptr<I_Field> key = left->get_FieldByID(keyIDs[i]);
            smart_ptr<I_Field> ptr = right->get_FieldByID(ptrIDs[i]);
            if (!key || !ptr) throw xLinkError(err::kLinkNotFound, name);
            keys->AddItem(std::move(key));
            ptrs->AddItem(std::move(ptr));
        }
        smart_ptr<PropertyContainer> properties = Create_ForeignKey_Properties(keys, ptrs, onDelete, onUpdate);
        return MakeLinkObject(name, kLinkOnValues, smart_ptr<I_PropertyContainer>(properties.get()), true, false);
    }
    const smart_ptr<I_Field> key = left->get_FieldByID(static_cast<u16>(number(schema_kind::kLinkLeftField)));
    const smart_ptr<I_Field> pointer =
        right ? right->get_FieldByID(static_cast<u16>(number(schema_kind::kLinkRightField))) : nullptr;
    if (!right || !key || !pointer) throw xLinkError(err::kLinkNotFound, name);
    smart_ptr<PropertyContainer> properties = Create_ForeignKey_Properties(
        smart_ptr<I_Unknown>(key.get()), smart_ptr<I_Unknown>(pointer.get()), onDelete, onUpdate);
    // A link that the host made over a key without a primary key or unique constraint, such as
    // an identity field, was no foreign key and comes back as the bare link it was.
    if (!FindKeyConstraint(*left, *key))
        return MakeLinkObject(name, kLinkOnValues, smart_ptr<I_PropertyContainer>(properties.get()), true, false);
    // The link comes into being as part of the foreign key constraint on the right table, so it is
    // fetched by its name afterwards instead of being made with MakeLinkObject.
    right->CreateConstraint(name, kConstraintForeignKey, false, smart_ptr<I_PropertyContainer>(properties.get()));
    return get_Link(name);
}

}  // namespace kor
