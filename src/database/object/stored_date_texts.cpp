/*
 * Stops a change of date format when SQL text stored in the database would change its meaning.
 * Stored texts are gathered by one walk over the database, their single-quoted literals are picked
 * out, and each is converted under the current and the next format; the first that differs ends
 * the check with an exception. The check runs either directly on an open database or on a list of
 * texts taken earlier, and a per-thread counter can switch off the direct form. Nothing here
 * changes the format or the stored objects.
 */
#include "database/object/stored_date_texts.h"

#include <optional>
#include <string>

#include "constraints/check_constraint.h"
#include "frame/error_codes.h"
#include "kor/constraint.h"
#include "kor/field.h"
#include "kor/stored_procedure.h"
#include "kor/table.h"
#include "kor/trigger.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/date_time.h"

namespace kor {

namespace {

// A count and not a flag, so that leaving an inner scope does not end an outer one. Each thread
// has its own, so a scope on one thread leaves the check active on the others.
thread_local u32 gDumpValuesDepth = 0;

// The table a host makes to keep scheduled events in.
constexpr const char* kEventTable = "sysevent";

// Equal settings let both checks return before any text is scanned.
bool SameSettings(const DTFormat& a, const DTFormat& b) {
    return a.mDateFormat == b.mDateFormat && a.mDateSep == b.mDateSep && a.mTimeSep == b.mTimeSep &&
           a.mCenturyBound == b.mCenturyBound;
}

// Whether `text` reads as the same value of each kind under both formats: as one, or as none.
bool ReadsAlike(const UChar* begin, const UChar* end, const DTFormat& now, const DTFormat& next) {
    i32 dateNow = 0, dateNext = 0;
    const bool isDateNow = Convert_str_date_uu_aux(begin, end, now, dateNow);
    // Success alone is not enough: '01/02/2024' is a date both month first and day first, but 2
    // January in one and 1 February in the other, so the values are compared too. The outputs
    // start at zero, so they also match when neither call writes one.
    if (isDateNow != Convert_str_date_uu_aux(begin, end, next, dateNext) || dateNow != dateNext) return false;
    u32 timeNow = 0, timeNext = 0;
    const bool isTimeNow = Convert_str_time_uu_aux(begin, end, now, timeNow);
    if (isTimeNow != Convert_str_time_uu_aux(begin, end, next, timeNext) || timeNow != timeNext) return false;
    i64 bothNow = 0, bothNext = 0;
    const bool isBothNow = Convert_str_datetime_uu_aux(begin, end, now, bothNow);
    return isBothNow == Convert_str_datetime_uu_aux(begin, end, next, bothNext) && bothNow == bothNext;
}

// The first quoted text of `sql` that reads otherwise under `next`, or none. Quoted names
// ("...") and comments are passed over; a quote inside a text is written twice.
std::optional<String> TextReadingOtherwise(const String& sql, const DTFormat& now, const DTFormat& next) {
    const UChar* at = sql.c_str();
    const UChar* const end = at + sql.length();
    std::u16string literal;
    // One forward pass, so an apostrophe inside a comment or a quoted name never opens a literal.
    while (at < end) {
        const UChar c = *at++;
        if (c == u'-' && at < end && *at == u'-') {
            while (at < end && *at != u'\n') ++at;
        } else if (c == u'/' && at < end && *at == u'*') {
            for (++at; at < end && !(at[0] == u'*' && at + 1 < end && at[1] == u'/');) ++at;
            // A comment without an end takes the rest of the text with it.
            at = at < end ? at + 2 : end;
        } else if (c == u'"' || c == u'`') {
            // A doubled quote needs no case of its own: "a""b" is passed over as two names side by
            // side.
            while (at < end && *at++ != c) {
            }
        } else if (c == u'\'') {
            literal.clear();
            while (at < end) {
                // Only a lone quote ends the literal. For 'it''s' the first of the two inner
                // quotes is skipped and the second kept, which gives it's, the value that is then
                // converted.
                if (*at == u'\'' && !(at + 1 < end && at[1] == u'\'')) break;
                if (*at == u'\'') ++at;
                literal.push_back(*at++);
            }
            if (at < end) ++at;
            // Ordinary words pass, since they read as no date or time under either format. A
            // literal that runs to the end of the text unclosed is tested as well.
            if (!ReadsAlike(literal.data(), literal.data() + literal.size(), now, next))
                return String(literal.data(), static_cast<i32>(literal.size()));
        }
    }
    return std::nullopt;
}

constexpr const char* kRemakeInNewFormat =
    "Drop the object, change the format and make it again, written in the new format";

// The default remedy suits a format change on a live database; a caller in another situation
// passes its own.
[[noreturn]] void Refuse(const char* kind, const String& name, const String& literal,
                         const char* remedy = kRemakeInNewFormat) {
    String what("The date and time format stays: the SQL text of ");
    what += String(kind);
    what += String(" \"");
    what += name;
    what += String("\" holds the text '");
    what += literal;
    what += String("', which the new format would read as another date or time, or as none. ");
    what += String(remedy);
    throw xFeatureError(ksql::err::kFeatureNotSupported, what);
}

// The records of the table of scheduled events, when the database keeps one, each with the
// text after DO of its event.
template <class Visit>
void ForEachEventAction(I_Database& database, Visit&& visit) {
    const smart_ptr<I_Table> events = database.get_Table(String(kEventTable));
    // No such table, or one without both columns, means no events to check and is no error.
    if (!events) return;
    const smart_ptr<I_FieldEx> name = query_interface<I_FieldEx>(events->get_Field(String("name")));
    const smart_ptr<I_FieldEx> action = query_interface<I_FieldEx>(events->get_Field(String("action")));
    if (!name || !action) return;
    const smart_ptr<BitSet> records = events->SelectAllRecords();
    if (!records) return;
    // This pair of values is reused for all records, so a visitor must take what it needs before
    // the next read.
    const smart_ptr<I_Value> nameValue = name->get_Value()->Clone(false);
    const smart_ptr<I_Value> actionValue = action->get_Value()->Clone(false);
    records->ForEach_1_Bit([&](u32 rec) {
        action->ReadRecValue(rec, actionValue);
        if (actionValue->get_IsNull()) return;
        name->ReadRecValue(rec, nameValue);
        visit("event", nameValue->get_String(), actionValue->get_String());
    });
}

// Hands `visit` the kind, name and SQL text of every stored text of `database` that is read
// with its date settings: also the action of each scheduled event, which whatever runs the
// event compiles then.
template <class Visit>
void ForEachStoredText(I_Database& database, Visit&& visit) {
    // Positions count from 1 and each count is read once, so a visitor must not add or drop
    // objects during the walk. As a refusal stops at the first hit, the order here decides which
    // object the message names.
    for (u32 i = 1, n = database.get_ViewCount(); i <= n; ++i)
        if (const smart_ptr<I_View> view = database.get_ViewAt(i))
            visit("view", view->get_Name(), view->get_ViewText());
    for (u32 i = 1, n = database.get_StoredProcedureCount(); i <= n; ++i)
        if (const smart_ptr<I_StoredProcedure> procedure = database.get_StoredProcedureAt(i))
            visit("stored procedure", procedure->get_Name(), procedure->get_ProcText());
    for (u32 i = 1, n = database.get_TriggerCount(); i <= n; ++i)
        if (const smart_ptr<I_Trigger> trigger = database.get_TriggerAt(i))
            visit("trigger", trigger->get_Name(), trigger->get_Text());
    for (u32 i = 1, n = database.get_TableCount(); i <= n; ++i) {
        const smart_ptr<I_Table> table = database.get_TableAt(i);
        if (!table) continue;
        if (auto* constraints = static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID)))
            for (u16 c = 1, count = constraints->get_ConstraintCount(); c <= count; ++c) {
                const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(c);
                // Other kinds of constraint are passed over; only a check has a condition text to
                // scan.
                if (constraint && constraint->get_Kind() == kConstraintCheck)
                    visit("check constraint", constraint->get_Name(), CheckConditionText(*constraint));
            }
        for (u16 f = 1, count = table->get_FieldCount(); f <= count; ++f) {
            const smart_ptr<I_Field> field = table->get_Field(f);
            if (field && field->get_IsMethod())
                visit("calculated field", table->get_Name() + String(".") + field->get_Name(), field->get_MethodText());
        }
    }
    ForEachEventAction(database, visit);
}

}  // namespace

// The scope must end on the thread that opened it, because the destructor lowers the counter of
// the thread it runs on.
DumpValuesScope::DumpValuesScope() noexcept { ++gDumpValuesDepth; }
DumpValuesScope::~DumpValuesScope() { --gDumpValuesDepth; }

// Call this before the new format is put in place: the current one is read from the database, and
// once both are equal nothing is scanned.
void RequireStoredTextsReadAlike(I_Database& database, const DTFormat& next) {
    if (gDumpValuesDepth != 0 || !database.get_IsOpen()) return;
    const DTFormat& now = *database.get_DTFormat();
    if (SameSettings(now, next)) return;
    ForEachStoredText(database, [&](const char* kind, const String& name, const String& sql) {
        if (const std::optional<String> literal = TextReadingOtherwise(sql, now, next)) Refuse(kind, name, *literal);
    });
}

// Takes the texts as they are now; objects made later are not in the list. A closed database
// leaves it empty, and the later check then passes.
StoredDateTexts::StoredDateTexts(I_Database& database) {
    if (!database.get_IsOpen()) return;
    ForEachStoredText(database, [&](const char* kind, const String& name, const String& sql) {
        mTexts.push_back(Entry{kind, name, sql});
    });
}

// Both formats come from the caller and the database is not consulted, so the outcome depends only
// on the texts held. An open DumpValuesScope has no effect here.
void StoredDateTexts::RequireReadAlike(const DTFormat& now, const DTFormat& next) const {
    if (SameSettings(now, next)) return;
    for (const Entry& entry : mTexts)
        if (const std::optional<String> literal = TextReadingOtherwise(entry.sql, now, next))
            Refuse(entry.kind, entry.name, *literal,
                   "The dump was written in that format: load it into a database without such objects, or drop the "
                   "object, load the dump and make the object again, written in the dump's format");
}

}  // namespace kor
