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
#include "kshared/values/date_time.h"

namespace kor {

namespace {

thread_local u32 gDumpValuesDepth = 0;

// Whether `text` reads as the same value of each kind under both formats: as one, or as none.
bool ReadsAlike(const UChar* begin, const UChar* end, const DTFormat& now, const DTFormat& next) {
    i32 dateNow = 0, dateNext = 0;
    const bool isDateNow = Convert_str_date_uu_aux(begin, end, now, dateNow);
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
    while (at < end) {
        const UChar c = *at++;
        if (c == u'-' && at < end && *at == u'-') {
            while (at < end && *at != u'\n') ++at;
        } else if (c == u'/' && at < end && *at == u'*') {
            for (++at; at < end && !(at[0] == u'*' && at + 1 < end && at[1] == u'/');) ++at;
            at = at < end ? at + 2 : end;
        } else if (c == u'"' || c == u'`') {
            while (at < end && *at++ != c) {
            }
        } else if (c == u'\'') {
            literal.clear();
            while (at < end) {
                if (*at == u'\'' && !(at + 1 < end && at[1] == u'\'')) break;
                if (*at == u'\'') ++at;
                literal.push_back(*at++);
            }
            if (at < end) ++at;
            if (!ReadsAlike(literal.data(), literal.data() + literal.size(), now, next))
                return String(literal.data(), static_cast<i32>(literal.size()));
        }
    }
    return std::nullopt;
}

[[noreturn]] void Refuse(const char* kind, const String& name, const String& literal) {
    String what("The date and time format stays: the SQL text of ");
    what += String(kind);
    what += String(" \"");
    what += name;
    what += String("\" holds the text '");
    what += literal;
    what += String(
        "', which the new format would read as another date or time, or as none. Drop the object, change the "
        "format and make it again, written in the new format");
    throw xFeatureError(ksql::err::kFeatureNotSupported, what);
}

void RequireReadsAlike(const char* kind, const String& name, const String& sql, const DTFormat& now,
                       const DTFormat& next) {
    if (const std::optional<String> literal = TextReadingOtherwise(sql, now, next)) Refuse(kind, name, *literal);
}

void RequireTableReadsAlike(I_Table& table, const DTFormat& now, const DTFormat& next) {
    if (auto* constraints = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID)))
        for (u16 i = 1, n = constraints->get_ConstraintCount(); i <= n; ++i) {
            const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
            if (constraint && constraint->get_Kind() == kConstraintCheck)
                RequireReadsAlike("check constraint", constraint->get_Name(), CheckConditionText(*constraint), now,
                                  next);
        }
    for (u16 i = 1, n = table.get_FieldCount(); i <= n; ++i) {
        const smart_ptr<I_Field> field = table.get_Field(i);
        if (field && field->get_IsMethod())
            RequireReadsAlike("calculated field", table.get_Name() + String(".") + field->get_Name(),
                              field->get_MethodText(), now, next);
    }
}

}  // namespace

DumpValuesScope::DumpValuesScope() noexcept { ++gDumpValuesDepth; }
DumpValuesScope::~DumpValuesScope() { --gDumpValuesDepth; }

void RequireStoredTextsReadAlike(I_Database& database, const DTFormat& next) {
    if (gDumpValuesDepth != 0 || !database.get_IsOpen()) return;
    const DTFormat& now = *database.get_DTFormat();
    if (now.mDateFormat == next.mDateFormat && now.mDateSep == next.mDateSep && now.mTimeSep == next.mTimeSep &&
        now.mCenturyBound == next.mCenturyBound)
        return;
    for (u32 i = 1, n = database.get_ViewCount(); i <= n; ++i)
        if (const smart_ptr<I_View> view = database.get_ViewAt(i))
            RequireReadsAlike("view", view->get_Name(), view->get_ViewText(), now, next);
    for (u32 i = 1, n = database.get_StoredProcedureCount(); i <= n; ++i)
        if (const smart_ptr<I_StoredProcedure> procedure = database.get_StoredProcedureAt(i))
            RequireReadsAlike("stored procedure", procedure->get_Name(), procedure->get_ProcText(), now, next);
    for (u32 i = 1, n = database.get_TriggerCount(); i <= n; ++i)
        if (const smart_ptr<I_Trigger> trigger = database.get_TriggerAt(i))
            RequireReadsAlike("trigger", trigger->get_Name(), trigger->get_Text(), now, next);
    for (u32 i = 1, n = database.get_TableCount(); i <= n; ++i)
        if (const smart_ptr<I_Table> table = database.get_TableAt(i)) RequireTableReadsAlike(*table, now, next);
}

}  // namespace kor
