/*
 * Writes a database's schema and records as nested XML elements, and builds a database from such
 * elements when they are read. Writing goes from the top down and leaves tables and links to
 * handlers of their own, the description in one pass and the records in another. Reading follows
 * the parser's events: a start tag sets the current element, text is collected only for value
 * elements, and an end tag applies the collected value. Tables, links and their records go to
 * handlers pushed on the dumper's stack. Link targets, foreign key checks and triggers wait for a
 * later point, and the end of the load settles what is still held.
 */
#include "exchange/xml/dumpable_xml_database.h"

#include <exception>
#include <vector>

#include "database/copy/tmp_link_fields.h"
#include "exchange/xml/dumpable_xml_table.h"
#include "exchange/xml/dumper_xml.h"
#include "frame/error_codes.h"
#include "index/styles/index_style.h"
#include "kor/exceptions.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/text/text_services.h"
#include "links/values/link_on_values.h"

namespace kor {

namespace {

// The ids stay positive because 0 and -1 mean no element and an unknown one. Their order matters
// too: `IsValueElement` tests ranges of them, so an id inserted or moved here can change whose
// text is collected.
enum DatabaseElement : i32 {
    kDatabaseDesc = 1,
    kDatabaseMode = 2,
    kDatabaseSegment = 3,
    kSchemaVersion = 4,
    kDateFormat = 5,
    kDateSeparator = 6,
    kTimeSeparator = 7,
    kBaseObjectCount = 8,
    kBaseObjectDesc = 9,
    kLinkDesc = 10,
    kDatabaseData = 11,
    kBaseObjectData = 12,
    kLocaleInfo = 13,
    kLocaleName = 14,
    kStrength = 15,
    kCaseFirst = 16,
    kCaseLevel = 17,
    kIOEncoding = 18,
    kStorageEncoding = 19,
    kIndexStyleCount = 20,
    kIndexStyle = 21,
    kIgnoreLength = 22,
    kIgnoreWords = 23,
    kBinaryLinkData = 24,
    kViewCount = 25,
    kView = 26,
    kStoredProcedureCount = 27,
    kStoredProcedure = 28,
    kTriggerCount = 29,
    kTrigger = 30,
    kFrenchCollation = 31,
    kAlternateHandling = 32,
    kNormalizationMode = 33,
    kHiraganaQuaternaryMode = 34,
    kNumericCollation = 35,
};

// The collation attributes in the order they are written, by their index in the locale
// settings.
struct CollationElement {
    const char* name;
    i32 id;
    i32 attribute;
};
// Both directions use this table: writing goes through it in order and uses the name, reading
// searches it by element id. An entry's `attribute` is the index passed to the locale settings, so
// it must not be renumbered when entries are moved.
constexpr CollationElement kCollationElements[] = {
    {"FrenchCollation", kFrenchCollation, 0},
    {"AlternateHandling", kAlternateHandling, 1},
    {"CaseFirst", kCaseFirst, 2},
    {"CaseLevel", kCaseLevel, 3},
    {"NormalizationMode", kNormalizationMode, 4},
    {"Strength", kStrength, 5},
    {"HiraganaQuaternaryMode", kHiraganaQuaternaryMode, 6},
    {"NumericCollation", kNumericCollation, 7},
};

// "LinkCount" and "CollationAttributes" are written but not listed here, so they give -1 and have
// no effect on a load. The other counts have ids but no action: a load takes what it finds and
// does not compare it with a count.
const ElementRecognizer RecogniseDatabaseElement{
    {"DatabaseDesc", kDatabaseDesc},
    {"DatabaseMode", kDatabaseMode},
    {"DatabaseSegment", kDatabaseSegment},
    {"SchemaVersion", kSchemaVersion},
    {"DateFormat", kDateFormat},
    {"DateSeparator", kDateSeparator},
    {"TimeSeparator", kTimeSeparator},
    {"BaseObjectCount", kBaseObjectCount},
    {"BaseObjectDesc", kBaseObjectDesc},
    {"LinkDesc", kLinkDesc},
    {"DatabaseData", kDatabaseData},
    {"BaseObjectData", kBaseObjectData},
    {"LocaleInfo", kLocaleInfo},
    {"LocaleName", kLocaleName},
    {"Strength", kStrength},
    {"CaseFirst", kCaseFirst},
    {"CaseLevel", kCaseLevel},
    {"IOEncoding", kIOEncoding},
    {"StorageEncoding", kStorageEncoding},
    {"IndexStyleCount", kIndexStyleCount},
    {"IndexStyle", kIndexStyle},
    {"IgnoreLength", kIgnoreLength},
    {"IgnoreWords", kIgnoreWords},
    {"BinaryLinkData", kBinaryLinkData},
    {"ViewCount", kViewCount},
    {"View", kView},
    {"StoredProcedureCount", kStoredProcedureCount},
    {"StoredProcedure", kStoredProcedure},
    {"TriggerCount", kTriggerCount},
    {"Trigger", kTrigger},
    {"FrenchCollation", kFrenchCollation},
    {"AlternateHandling", kAlternateHandling},
    {"NormalizationMode", kNormalizationMode},
    {"HiraganaQuaternaryMode", kHiraganaQuaternaryMode},
    {"NumericCollation", kNumericCollation},
};

// The ids whose text is a value: 2 to 7, 14 to 19, 22, 23 and 31 to 35. `BaseObjectCount`, for
// example, is 8 and falls outside, so its text is dropped.
constexpr bool IsValueElement(i32 id) {
    return (id >= kDatabaseMode && id <= kTimeSeparator) || (id >= kLocaleName && id <= kStorageEncoding) ||
           id == kIgnoreLength || id == kIgnoreWords || (id >= kFrenchCollation && id <= kNumericCollation);
}

// The view points at the caller's own variable and is valid only as long as that lives. A zero
// unit becomes an empty element, which `OnEnd` turns back into zero.
std::u16string_view OneUnit(const UChar& unit) {
    return unit == 0 ? std::u16string_view() : std::u16string_view(&unit, 1);
}

// Runs the steps of a load's end one after another, each whatever the steps before it did, and
// keeps the first failure, so that no table is left half put away.
class FinishSteps {
public:
    template <class Step>
    void Run(Step&& step) {
        try {
            step();
        } catch (...) {
            if (!mFirst) mFirst = std::current_exception();
        }
    }
    bool get_Failed() const noexcept { return bool(mFirst); }
    void Rethrow() const {
        if (mFirst) std::rethrow_exception(mFirst);
    }

private:
    std::exception_ptr mFirst;
};

// The values of every field whose partner carries its dumped pointers are rebuilt from them.
void FillPointers(const smart_ptr<I_TableEx>& table) {
    for (u16 p = 1, n = table->get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_FieldEx> field = table->get_FieldEx(p);
        // A temporary field is the source of values here, not a target.
        if (field->get_TempVolume()) continue;
        if (I_FieldEx* carrier = field->get_TmpPartner().get_Field())
            FillObjectPtrField(field, smart_ptr<I_FieldEx>(carrier));
    }
}

// Every partner word is clear again, and every temporary field leaves. A pointer whose
// carrier took its Unique flag for the load gets it back, also when its values could not be
// rebuilt.
void DropTmpFields(const smart_ptr<I_TableEx>& table) {
    // Temporary fields are only gathered in the first loop. `n` is read once, so dropping a field
    // while the loop runs would leave the count and the positions out of step.
    std::vector<smart_ptr<I_Field>> temporary;
    for (u16 p = 1, n = table->get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_FieldEx> field = table->get_FieldEx(p);
        // Copied before the field's word is cleared below, since the carrier is still needed after
        // that.
        const TmpPartner partner = field->get_TmpPartner();
        if (!partner.get_IsSet()) continue;
        if (field->get_TempVolume()) {
            temporary.push_back(smart_ptr<I_Field>(field.get()));
            continue;
        }
        field->put_TmpPartner(TmpPartner());
        // Temporary fields are dropped only after this loop, so the carrier's flag can still be
        // read here.
        if (const I_FieldEx* carrier = partner.get_Field())
            if (carrier->get_Unique() && !field->get_Unique()) field->put_Unique(true);
    }
    for (auto it = temporary.rbegin(); it != temporary.rend(); ++it) {
        query_interface<I_FieldEx>(*it)->put_TmpPartner(TmpPartner());
        table->DropField(*it);
    }
}

// Whether a table the link joins is temporary, as every table of a database in memory is: the
// link is temporary for that alone, and lives as long as the tables the dump carries.
bool JoinsATemporaryTable(const I_Link& link) {
    // Sides count from 1, a side without a table is passed over, and one temporary table is
    // enough.
    for (u16 side = 1, n = link.get_TableCount(); side <= n; ++side)
        if (const smart_ptr<I_Table> table = link.get_Table(ELinkSide(side)); table && table->get_IsTemporary())
            return true;
    return false;
}

// The links a dump carries: the ones made temporary between lasting tables, as passing links
// for joins, are no part of the database's schema, and a load would make them lasting.
std::vector<smart_ptr<I_Link>> StoredLinks(const I_DatabaseEx& database) {
    // Both writing passes and the written link count use this one selection, so they agree as long
    // as the schema does not change in between. A temporary link between two lasting tables is
    // left out, the same link with one temporary table is kept, and a link that is not temporary
    // is kept whatever it joins.
    std::vector<smart_ptr<I_Link>> links;
    for (u32 i = 1, n = database.get_LinkCount(); i <= n; ++i)
        if (smart_ptr<I_Link> link = database.get_LinkAt(i);
            link && (!link->get_IsTemporary() || JoinsATemporaryTable(*link)))
            links.push_back(std::move(link));
    return links;
}

// One automatically numbered key field among the pairs is enough. `ReleaseForeignKeys` uses the
// answer to leave out its own check of such a link.
bool HasIdentityKey(const I_LinkOnValues& values) {
    for (u16 pair = 1, n = values.get_FieldCount(); pair <= n; ++pair)
        if (const smart_ptr<I_Field> key = values.get_KeyField(pair); key && key->get_AutoInc()) return true;
    return false;
}

}  // namespace

// The open state is noted now because the load itself may create the database later, and missing
// links are treated differently in a database that was open before. It is read through
// `mDatabase`, which must therefore be declared ahead of `mWasOpen` in the class. A null database
// is accepted: the writers and `EndLoad` then do nothing.
Dumpable_XML_Database::Dumpable_XML_Database(const smart_ptr<I_Database>& database)
    : mDatabase(query_interface<I_DatabaseEx>(database)),
      mLocale(query_interface<I_Localizable>(database).get()),
      mWasOpen(mDatabase && mDatabase->get_IsOpen()) {}

Dumpable_XML_Database::~Dumpable_XML_Database() = default;

// ---------------------------------------------------------------- writing

void Dumpable_XML_Database::WriteDescription(const smart_ptr<I_Dumper>& dumper) {
    if (!mDatabase || !TakeDumper(dumper)) return;
    I_DatabaseEx& db = *mDatabase;
    // Declared before the indentation and so destroyed after it: the level is back at its old
    // depth when the end tag is written.
    ElementScope scope(mDumper, "DatabaseDesc", "Name", db.get_Name().view());
    IndentScope indent(dumper);
    WriteElement("DatabaseMode", i32(db.get_Mode()));
    WriteElement("DatabaseSegment", i32(db.get_SegmentSize()));
    WriteElement("SchemaVersion", u32(db.get_SchemaVersion()));
    WriteElement("DateFormat", i32(db.get_DateFormat()));
    const UChar dateSep = db.get_DateSep();
    const UChar timeSep = db.get_TimeSep();
    WriteElement("DateSeparator", OneUnit(dateSep));
    WriteElement("TimeSeparator", OneUnit(timeSep));
    if (mLocale != nullptr) DumpLocaleInfo();
    DumpIndexStyles();

    // The first table read back creates the database, so the settings and index styles above must
    // stay ahead of the tables to reach it before that.
    WriteElement("BaseObjectCount", i32(db.get_TableCount()));
    for (u32 i = 1, n = db.get_TableCount(); i <= n; ++i)
        make_counted<Dumpable_XML_Table>(db.get_UserTableAt(i))->WriteDescription(dumper);
    const std::vector<smart_ptr<I_Link>> links = StoredLinks(db);
    // The number of links the dump carries, not the database's own count: with five links, one of
    // them temporary between lasting tables, this writes 4.
    WriteElement("LinkCount", i32(links.size()));
    for (const smart_ptr<I_Link>& link : links) make_counted<Dumpable_XML_Link>(link)->WriteDescription(dumper);

    WriteElement("ViewCount", i32(db.get_ViewCount()));
    for (u32 i = 1, n = db.get_ViewCount(); i <= n; ++i) {
        const smart_ptr<I_View> view = db.get_ViewAt(i);
        // A load takes these attributes by position and ignores their names, so the name must stay
        // first and the text second. The stored procedures below follow the same rule.
        ElementScope element(mDumper, "View", "ViewName", view->get_Name().view(), "ViewText",
                             view->get_ViewText().view());
    }
    WriteElement("StoredProcedureCount", i32(db.get_StoredProcedureCount()));
    for (u32 i = 1, n = db.get_StoredProcedureCount(); i <= n; ++i) {
        const smart_ptr<I_StoredProcedure> procedure = db.get_StoredProcedureAt(i);
        ElementScope element(mDumper, "StoredProcedure", "StoredProcedureName", procedure->get_Name().view(),
                             "StoredProcedureText", procedure->get_ProcText().view());
    }
    // Triggers come last because reading one looks up its table or view, which must exist by then.
    DumpTriggers();
}

// The children of "LocaleInfo" stand at its own level; only the collation attributes go one
// deeper.
void Dumpable_XML_Database::DumpLocaleInfo() {
    ElementScope scope(mDumper, "LocaleInfo");
    WriteElement("LocaleName", String(mLocale->get_LocaleName()));
    {
        // A load does not know this name and passes over it; the elements inside are recognised on
        // their own, so the nesting matters only to the layout.
        ElementScope attributes(mDumper, "CollationAttributes");
        IndentScope indent{smart_ptr<I_Dumper>(mDumper)};
        for (const CollationElement& element : kCollationElements)
            WriteElement(element.name, u32(mLocale->get_CollationAttribute(element.attribute)));
    }
    WriteElement("IOEncoding", mLocale->get_IOEncoding());
    WriteElement("StorageEncoding", mLocale->get_StorageEncoding());
}

void Dumpable_XML_Database::DumpTriggers() {
    I_DatabaseEx& db = *mDatabase;
    WriteElement("TriggerCount", i32(db.get_TriggerCount()));
    for (u32 i = 1, n = db.get_TriggerCount(); i <= n; ++i) {
        const smart_ptr<I_Trigger> trigger = db.get_TriggerAt(i);
        const ETriggeringObject kind = trigger->get_TriggeringObjectType();
        // Stays empty for another kind of object and when the table or view is missing.
        String object;
        if (kind == kTriggeringTable) {
            if (const smart_ptr<I_TableEx> table = trigger->get_Table()) object = table->get_Name();
        } else if (kind == kTriggeringView) {
            if (const smart_ptr<I_View> view = trigger->get_View()) object = view->get_Name();
        }
        const String name = trigger->get_Name();
        const String text = trigger->get_Text();
        // `CreateTrigger` reads these eight by position: 0 name, 1 text, 2 object type, 3 object
        // name, 4 row flag, 5 enabled flag, 6 time, 7 events. Changing their order breaks the
        // reading of dumps already written.
        ElementScope element(mDumper, "Trigger", "TriggerName", name.view(), "TriggerText", text.view(), "ObjectType",
                             u32(kind), "ObjectName", object.view(), "ForEachRow", u32(trigger->get_IsForEachRow()),
                             "IsEnabled", u32(trigger->get_IsEnabled()), "ActionTime",
                             u32(trigger->get_TriggeredTime()), "Events", u32(trigger->get_TriggeredEvents()));
    }
}

void Dumpable_XML_Database::DumpIndexStyles() {
    const u32 count = mDatabase->get_IndexStyleCount();
    WriteElement("IndexStyleCount", count);
    for (u32 i = 1; i <= count; ++i) {
        const smart_ptr<I_IndexStyle> style = mDatabase->get_IndexStyleAt(i);
        // A missing style is still in the count written above, which does no harm as a load
        // ignores that count.
        if (!style) continue;
        ElementScope scope(mDumper, "IndexStyle", "Name", style->get_Name().view());
        IndentScope indent{smart_ptr<I_Dumper>(mDumper)};
        const smart_ptr<I_PropertyContainer> options = query_interface<I_PropertyContainer>(style);
        // A style without options still gets its start and end tag, so its name is kept in the
        // dump.
        if (!options) continue;
        for (u32 k = 1, n = options->get_Count(); k <= n; ++k) {
            const smart_ptr<I_Property> option = options->get_Property(k);
            if (!option) continue;
            const UChar* name = option->get_Name().c_str();
            // The option's own name becomes the element name. A load knows only the names in the
            // recogniser, so a new option also needs an id, a place in `IsValueElement` and a case
            // in `OnEnd`. Options of other types write nothing.
            switch (option->get_Type()) {
                case kPropertyBoolean:
                    WriteElement(name, i32(option->get_Boolean() ? 1 : 0));
                    break;
                case kPropertyLong:
                    WriteElement(name, option->get_Long());
                    break;
                case kPropertyString:
                    WriteElement(name, option->get_String().c_str());
                    break;
                default:
                    break;
            }
        }
    }
}

void Dumpable_XML_Database::WriteData(const smart_ptr<I_Dumper>& dumper) {
    if (!mDatabase || !TakeDumper(dumper)) return;
    I_DatabaseEx& db = *mDatabase;
    ElementScope scope(mDumper, "DatabaseData");
    IndentScope indent(dumper);
    // All table records go ahead of the links' data, so the records are already there when a
    // link's pairs are read.
    for (u32 i = 1, n = db.get_TableCount(); i <= n; ++i)
        make_counted<Dumpable_XML_Table>(db.get_UserTableAt(i))->WriteData(dumper);
    for (const smart_ptr<I_Link>& link : StoredLinks(db)) make_counted<Dumpable_XML_Link>(link)->WriteData(dumper);
}

// ---------------------------------------------------------------- reading

void Dumpable_XML_Database::GetHandlers(StartElementCallback& start, EndElementCallback& end,
                                        CharacterDataCallback& text) {
    start = &StartElement;
    end = &EndElement;
    text = &CharacterData;
}

void Dumpable_XML_Database::StartElement(void* userData, const UChar* name, const UChar** attributes) {
    auto& self = *static_cast<Dumpable_XML_Database*>(userData);
    // Must be set before `OnStart`, which may push another handler and reset it to none; set
    // afterwards, it would name an element whose end tag this handler never gets.
    self.mCurrent = RecogniseDatabaseElement(name);
    self.OnStart(self.mCurrent, attributes);
}

void Dumpable_XML_Database::CharacterData(void* userData, const UChar* text, int length) {
    auto& self = *static_cast<Dumpable_XML_Database*>(userData);
    // Drops the white space between elements as well: after an end tag the current element is 0,
    // which is no value element.
    if (IsValueElement(self.mCurrent)) CollectText(self.mText, text, length);
}

void Dumpable_XML_Database::EndElement(void* userData, const UChar* name) {
    auto& self = *static_cast<Dumpable_XML_Database*>(userData);
    // A current element means that the tag being closed is the one opened last. None means that a
    // parent closes after its children, and only the name tells which. "DatabaseMode" opens as 2
    // and closes as 2, leaving 0; the "DatabaseDesc" end tag after it then finds 0 and is
    // recognised by name as 1.
    const i32 id = self.mCurrent != kNoElement ? self.mCurrent : RecogniseDatabaseElement(name);
    self.mCurrent = kNoElement;
    self.OnEnd(id);
    // Cleared only after `OnEnd` has used it, so the next value starts empty.
    self.mText.clear();
}

// The added reference keeps the handler alive on the stack, since the smart pointers that
// `OnStart` makes go away when it is done with them. The pushed handler receives its own end tag,
// so no element may stay current here.
void Dumpable_XML_Database::Push(Dumpable_XML* handler) {
    handler->AddRef();
    mDumper->PushHandler(handler);
    mCurrent = kNoElement;
}

// Creation is put off until the first object needs it, so that the settings read before are in
// place. On an open database this does nothing.
void Dumpable_XML_Database::EnsureCreated() {
    if (!mDatabase->get_IsOpen()) mDatabase->Create();
}

// Applies the targets the table handlers have left in `mPendingTargets`. It runs before each link
// and at the end of the description, so several times in one load.
void Dumpable_XML_Database::SetPendingTargets() { mPendingTargets.Apply(*mDatabase); }

// Acts on elements that carry attributes or get a handler of their own. Plain values do nothing
// here and are applied by `OnEnd`.
void Dumpable_XML_Database::OnStart(i32 id, const UChar** attributes) {
    switch (id) {
        case kDatabaseDesc:
            // An open database keeps its schema and takes only the records. The skipping handler
            // also consumes the end tag, so `OnEnd` does not see the description's end in this
            // case.
            if (mDatabase->get_IsOpen()) {
                Push(new IgnoreHandler(String("DatabaseDesc")));
                return;
            }
            break;
        case kBaseObjectDesc: {
            const String name(RequireAttributeAt(attributes, 0, "BaseObjectDesc"));
            EnsureCreated();
            // Has to deal with the name before `CreateTable` takes it; the link handlers share the
            // same object.
            mLinkNames.Free(*mDatabase, name);
            const smart_ptr<I_TableEx> table = query_interface<I_TableEx>(
                mDatabase->CreateTable(name, kTablePersistent, kStorageDefault, kTableStorageSeparate));
            Push(make_counted<Dumpable_XML_Table>(table, &mPendingTargets).get());
            break;
        }
        case kLinkDesc: {
            const String name(RequireAttributeAt(attributes, 0, "LinkDesc"));
            SetPendingTargets();
            Push(make_counted<Dumpable_XML_Link>(smart_ptr<I_Database>(mDatabase.get()), name, &mLinkNames).get());
            break;
        }
        case kBaseObjectData: {
            // Records of a table the database lacks, as an open one may, would be lost.
            const String name(RequireAttributeAt(attributes, 0, "BaseObjectData"));
            const smart_ptr<I_TableEx> table = mDatabase->FindTable(name);
            if (!table) throw xTableError(err::kTableNotFound, name);
            // Records may come before the keys they name; the end of the data checks them.
            HoldForeignKeys();
            const smart_ptr<Dumpable_XML_Table> handler = make_counted<Dumpable_XML_Table>(table);
            // Must come before the push, after which the table's events go straight to this
            // handler.
            handler->PrepareRecordLoad();
            Push(handler.get());
            mCurrent = kNoElement;
            break;
        }
        case kBinaryLinkData: {
            // Only a binary link keeps pairs; a link of another kind under the name takes none.
            // An open database that lacks the link would lose them; a link the dump described
            // in a kind no link has was made by none.
            const String name(RequireAttributeAt(attributes, 0, "BinaryLinkData"));
            const smart_ptr<I_Link> link = mDatabase->get_Link(name);
            if (!link && mWasOpen) throw xLinkError(err::kLinkNotFound, name);
            if (link && link->get_LinkType() == kLinkBinary) {
                const smart_ptr<Dumpable_XML_Link> handler = make_counted<Dumpable_XML_Link>(link);
                handler->PrepareLinkDataLoad();
                Push(handler.get());
            }
            mCurrent = kNoElement;
            break;
        }
        case kIndexStyle:
            // Kept after the start tag because the option values that follow belong to the style
            // opened last. The database is not created here, as styles stand before the first
            // table in a dump.
            mIndexStyle = mDatabase->CreateIndexStyle(String(RequireAttributeAt(attributes, 0, "IndexStyle")), false);
            break;
        case kView:
            EnsureCreated();
            mDatabase->CreateView(String(RequireAttributeAt(attributes, 0, "View")),
                                  String(RequireAttributeAt(attributes, 1, "View")), nullptr, nullptr);
            break;
        case kStoredProcedure:
            EnsureCreated();
            mDatabase->CreateStoredProcedure(String(RequireAttributeAt(attributes, 0, "StoredProcedure")),
                                             String(RequireAttributeAt(attributes, 1, "StoredProcedure")), nullptr);
            break;
        case kTrigger:
            EnsureCreated();
            CreateTrigger(attributes);
            break;
        default:
            break;
    }
}

// All eight attributes are read before anything is created, so a missing one fails the load
// without leaving a trigger behind. An object type that is neither table nor view creates none.
void Dumpable_XML_Database::CreateTrigger(const UChar** attributes) {
    auto text = [&](u32 position) { return String(RequireAttributeAt(attributes, position, "Trigger")); };
    auto number = [&](u32 position) { return text(position).parseUInt(); };
    const String name = text(0);
    const String sql = text(1);
    const u32 kind = number(2);
    const String object = text(3);
    const bool forEachRow = number(4) != 0;
    // The dump's own flag, passed on at creation. It is separate from the active state, which is
    // switched off below only for the time of the load.
    const bool enabled = number(5) != 0;
    const auto time = static_cast<ETriggerTime>(number(6));
    const auto events = static_cast<u16>(number(7));
    smart_ptr<I_Trigger> trigger;
    if (kind == kTriggeringTable) {
        const smart_ptr<I_TableEx> table = mDatabase->FindTable(object);
        if (!table) throw xTableError(err::kTableNotFound, object);
        trigger =
            mDatabase->CreateTrigger(name, smart_ptr<I_Table>(table.get()), forEachRow, sql, enabled, time, events);
    } else if (kind == kTriggeringView) {
        const smart_ptr<I_View> view = mDatabase->get_View(object);
        if (!view) throw xTableError(err::kTableNotFound, object);
        trigger = mDatabase->CreateViewTrigger(name, view, forEachRow, sql, enabled, time, events);
    }
    // Silent while the records come; the end of the load wakes every trigger.
    if (trigger) trigger->put_IsActive(false);
}

// Also reached with ids that are no collation attribute, such as the counts or -1; these match no
// entry and change nothing. `kStrength`, for example, finds the entry with index 5 and sets that
// attribute.
void Dumpable_XML_Database::ApplyCollationAttribute(i32 id) {
    if (mLocale == nullptr) return;
    for (const CollationElement& element : kCollationElements)
        if (element.id == id) mLocale->put_CollationAttribute(element.attribute, mText.parseInt());
}

void Dumpable_XML_Database::OnEnd(i32 id) {
    I_DatabaseEx& db = *mDatabase;
    switch (id) {
        case kDatabaseMode:
            db.put_Mode(static_cast<DbMode>(mText.parseUInt()));
            break;
        case kDatabaseSegment:
            db.put_SegmentSize(mText.parseUInt());
            break;
        case kSchemaVersion:
            db.put_SchemaVersion(static_cast<u16>(mText.parseUInt()));
            break;
        case kDateFormat:
            db.put_DateFormat(static_cast<EDateFormat>(mText.parseUInt()));
            break;
        case kDateSeparator:
            // Only the first code unit counts, and an empty element means no separator.
            db.put_DateSep(mText.isEmpty() ? UChar(0) : mText.c_str()[0]);
            break;
        case kTimeSeparator:
            db.put_TimeSep(mText.isEmpty() ? UChar(0) : mText.c_str()[0]);
            break;
        case kLocaleName:
            if (mLocale != nullptr) mLocale->put_LocaleName(mText);
            break;
        case kIOEncoding:
            if (mLocale != nullptr) mLocale->put_IOEncoding(mText);
            break;
        case kStorageEncoding:
            if (mLocale != nullptr) mLocale->put_StorageEncoding(mText);
            break;
        case kIgnoreLength:
            // The value goes to the style whose start tag was read last; a style that offers no
            // property container takes none. The ignored words below work the same way.
            if (const smart_ptr<I_PropertyContainer> options = query_interface<I_PropertyContainer>(mIndexStyle))
                options->Add(new Prop_IgnoreLength(u32(mText.parseInt())));
            break;
        case kIgnoreWords:
            if (const smart_ptr<I_PropertyContainer> options = query_interface<I_PropertyContainer>(mIndexStyle))
                options->Add(new Prop_IgnoreWords(mText));
            break;
        case kDatabaseDesc:
            // Targets described after their pointers, and a database without tables.
            SetPendingTargets();
            EnsureCreated();
            break;
        case kDatabaseData:
            // Needed for a dump that has records but no description, since the steps that follow
            // go through the database's tables.
            EnsureCreated();
            FinishLoad(true);
            // The caller owns this handler: it leaves the stack and stays.
            mDumper->PopHandler();
            break;
        default:
            ApplyCollationAttribute(id);
            break;
    }
}

// ---------------------------------------------------------------- the end of a load

void Dumpable_XML_Database::HoldForeignKeys() {
    for (u32 i = 1, n = mDatabase->get_LinkCount(); i <= n; ++i) {
        const smart_ptr<I_Link> link = mDatabase->get_LinkAt(i);
        auto* values = dynamic_cast<Link_On_Values_Base*>(link.get());
        // This runs for each table's records, so keys held earlier are passed over and not listed
        // twice. A hold set by someone else is left alone too, and is not released at the end. The
        // cast gives null for links of other kinds.
        if (values == nullptr || values->get_HoldPointerChecks()) continue;
        values->put_HoldPointerChecks(true);
        mHeldKeys.push_back(link);
    }
}

void Dumpable_XML_Database::ReleaseForeignKeys(bool verify) {
    // Moved out first, so the member is empty even when a check below throws.
    const std::vector<smart_ptr<I_Link>> held = std::move(mHeldKeys);
    mHeldKeys.clear();
    // Every hold is released before the first check, so a failing check leaves no key held. The
    // reference cast cannot fail, because only links that passed the same cast were listed.
    for (const smart_ptr<I_Link>& link : held) dynamic_cast<Link_On_Values_Base&>(*link).put_HoldPointerChecks(false);
    if (!verify) return;
    for (const smart_ptr<I_Link>& link : held) {
        const auto& values = dynamic_cast<const Link_On_Values_Base&>(*link);
        // The pointers onto an identity key were translated, and checked as they were.
        if (!HasIdentityKey(values)) values.CheckStoredPointers();
    }
}

// Pointers are filled before they are checked, the temporary fields leave after their values were
// used, and triggers wake last so that they stay silent during the other steps. If filling the
// second of three tables fails, the third is still filled, the checks are left out, the keys are
// released unchecked, all three tables lose their temporary fields, the triggers wake, and then
// the failure is thrown.
void Dumpable_XML_Database::FinishLoad(bool verify) {
    // Set before any step, so that `EndLoad` does not run them all again after a failure is thrown
    // from here.
    mFinished = true;
    FinishSteps steps;
    const u32 count = mDatabase->get_TableCount();
    for (u32 i = 1; i <= count; ++i) steps.Run([&] { FillPointers(mDatabase->get_UserTableAt(i)); });
    // Checks stop at the first failure, unlike the clean-up steps, which run for every table.
    if (verify)
        for (u32 i = 1; i <= count && !steps.get_Failed(); ++i)
            steps.Run([&] { CheckTranslatedPointers(mDatabase->get_UserTableAt(i)); });
    steps.Run([&] { ReleaseForeignKeys(verify && !steps.get_Failed()); });
    for (u32 i = 1; i <= count; ++i) steps.Run([&] { DropTmpFields(mDatabase->get_UserTableAt(i)); });
    steps.Run([&] { mDatabase->EnableTriggers(true); });
    // Without verification the failures of the steps are dropped, so that they do not replace the
    // one that ended the load.
    if (verify) steps.Rethrow();
}

// Completes a load whose "DatabaseData" end tag was not reached, because the dump has no records
// or reading broke off. After a failed load the steps run without checks and report nothing;
// otherwise they verify and may throw. When the steps have already run, only the triggers are
// woken once more.
void Dumpable_XML_Database::EndLoad(bool failed) {
    if (!mDatabase) return;
    if (!mFinished) {
        FinishLoad(!failed);
        return;
    }
    mDatabase->EnableTriggers(true);
}

}  // namespace kor
