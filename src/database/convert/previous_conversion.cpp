/*
 * Builds a new database from an opened previous one: settings first, then tables and fields, then
 * the records when asked for. Pointers cannot be copied with their records, because the record
 * pointed to may not be stored yet. The old pointer numbers therefore go into a temporary field,
 * and each table pointed to gets a temporary key field with its old RecIDs. Once all records are
 * in, the two are matched to fill the real pointers, and the temporary fields are dropped. The
 * plans and pointers collected while making the fields steer all the later steps, so the order in
 * `Run` matters.
 */
#include "database/convert/previous_conversion.h"

#include <string>

#include "database/convert/previous_types.h"
#include "database/factories/sql_database_factory.h"
#include "frame/error_codes.h"
#include "kor/blob.h"
#include "kor/exceptions.h"
#include "kor/picture.h"
#include "kshared/props/property_container.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

// Names of the temporary fields. A pointer field's name holds the IDs of its ObjectPtr field
// and of that field's table, so two pointer fields never clash.
const char kTmpKeyFieldName[] = "_TMP_KEY_FIELD_KESTROLAN2";

String TmpPtrFieldName(const I_FieldEx& objectPtr) {
    // The underscore between the two IDs keeps table 1, field 23 apart from table 12, field 3: the
    // names end in `1_23` and `12_3`.
    const std::string name = "_TMP_PTR_FIELD_KESTROLAN2_" + std::to_string(objectPtr.get_Table()->get_ID()) + "_" +
                             std::to_string(objectPtr.get_ID());
    return String(name.c_str());
}

// The storage of previous texts, and the collation strength of a unique plain-text field:
// identical, so that texts differing only in case or accents stay apart as they were.
const char kLatin1[] = "Latin1";
constexpr i32 kCollationStrength = 5;
constexpr i32 kStrengthIdentical = 15;
constexpr u16 kPictureQuality = 50;

bool IsStringType(VALUE_TYPE type) { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }

}  // namespace

PreviousConversion::PreviousConversion(I_PreviousDatabase& source, bool withRecords)
    : mSource(source), mWithRecords(withRecords) {}

// Serves one call per object: the plans and pointers are appended to and not cleared. The source
// must be open already, and closing it is left to the caller.
void PreviousConversion::Run(const smart_ptr<I_Location>& target, u32 segmentSize) {
    CreateTargetDatabase(target, segmentSize);
    ConvertDatabaseSettings();
    ConvertTables();
    if (mWithRecords) {
        ConvertRecords();
        mTarget->Flush();
        // Comes after the records of every table, since a record may point into a table copied
        // later, or to a later record of its own table.
        RestoreObjectPtrValues();
        mTarget->Flush();
    }
    // Runs without records too, because making the fields has already added the temporary ones.
    RemoveTemporaryFields();
    mTarget->Close();
}

void PreviousConversion::CreateTargetDatabase(const smart_ptr<I_Location>& target, u32 segmentSize) {
    smart_ptr<I_Database> database = pCreateDatabaseFactory(kStorageDefault);
    mTarget = query_interface<I_DatabaseEx>(database);
    if (!mTarget)
        throw xInternalError(err::kInvalidParameter, "PreviousConversion: the new database has no engine side");
    // The location is set before `get_Exists` is asked, as the answer depends on it.
    mTarget->put_Location(target);
    // A segment size of 0 means the one of the source.
    mTarget->put_SegmentSize(segmentSize != 0 ? segmentSize : mSource.get_SegmentSize());
    mTarget->put_Mode(mSource.get_Mode());
    // Creating would write over the files of the database already there.
    if (mTarget->get_Exists()) throw xDBError(err::kDatabaseExists, mTarget->get_Name());
    mTarget->Create();
}

void PreviousConversion::ConvertDatabaseSettings() {
    mTarget->put_SchemaVersion(mSource.get_SchemaVersion());
    mTarget->put_DateFormat(EDateFormat(mSource.get_DateFormat()));
    // The cast keeps a separator within 0 to 255; a negative char, such as -73 for the byte 0xB7,
    // would otherwise widen to a different character.
    mTarget->put_DateSep(static_cast<unsigned char>(mSource.get_DateSep()));
    mTarget->put_TimeSep(static_cast<unsigned char>(mSource.get_TimeSep()));
}

void PreviousConversion::ConvertTables() {
    const u16 count = mSource.get_TableCount();
    mPlans.reserve(count);
    for (u16 i = 1; i <= count; ++i) {
        TablePlan plan;
        plan.source = mSource.get_Table(i);
        plan.table = mTarget->CreateTableEx(FromLatin1(plan.source->get_Name()), kTablePersistent, kStorageDefault,
                                            kTableStorageSeparate);
        mPlans.push_back(std::move(plan));
    }
    // Fields wait until all tables exist, because an ObjectPtr may point to a table further down
    // the list or to its own. From here on `mPlans` does not grow, so references and indexes into
    // it stay valid.
    for (TablePlan& plan : mPlans) ConvertTableStructure(plan);
}

void PreviousConversion::ConvertTableStructure(TablePlan& plan) {
    // A formula may read any plain field of its table, declared before it or after.
    ConvertTableFields(plan, false);
    ConvertTableFields(plan, true);
}

void PreviousConversion::ConvertTableFields(TablePlan& plan, bool methods) {
    I_PreviousTable& source = *plan.source;
    const u16 count = source.get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        I_PreviousField& old = *source.get_Field(i);
        const bool isMethod = old.GetMethod() != nullptr;
        // Each pass takes one kind of field only, so the calculated fields are added after all the
        // plain ones, whatever their order in the source.
        if (isMethod != methods) continue;
        // This format has no field for a few previous types; only those are left out, and
        // every other failure to make a field ends the conversion.
        const std::optional<VALUE_TYPE> type = MapOmbuFieldType(old);
        if (!type) continue;
        smart_ptr<I_FieldEx> field = plan.table->AddFieldEx(FromLatin1(old.get_Name()), *type, MapOmbuFieldFlags(old),
                                                            MakeFieldProperties(*mTarget, old));
        if (*type == kTypeObjectPtr) {
            AddObjectPtrTmpFields(plan, field, old);
        } else if (IsStringType(*type)) {
            smart_ptr<I_Localizable> locale = query_interface<I_Localizable>(field);
            locale->put_StorageEncoding(kLatin1);
            if (field->get_Unique() && old.GetLanguage() == "ASCII")
                locale->put_CollationAttribute(kCollationStrength, kStrengthIdentical);
        }
        // Calculated fields compute their values; RecID fields have theirs already.
        if (!isMethod && *type != kTypeObjectPtr && *type != kTypeRecID)
            plan.columns.push_back(MakeColumn(field, &old, Role::kValue));
    }
}

// Prepares both sides of a later match: a field for the old pointer numbers beside the ObjectPtr,
// and a key field in the table it points to. The entry in `mPointers` is made before the target is
// looked up, so a pointer without one keeps `kNoTarget`: it is not filled, but its temporary field
// is still dropped.
void PreviousConversion::AddObjectPtrTmpFields(TablePlan& plan, const smart_ptr<I_FieldEx>& objectPtr,
                                               I_PreviousField& source) {
    // Nullable, so that a NULL pointer stays NULL and matches no key. Until the values are
    // filled every record points nowhere, which a unique ObjectPtr could hold only once: the
    // pointer field is unique in its place, and the ObjectPtr is unique again once filled.
    const bool unique = objectPtr->get_Unique();
    const u16 flags = kFieldTempVolume | kFieldNullable | (unique ? kFieldUnique : kFieldNoFlags);
    smart_ptr<I_FieldEx> values = plan.table->AddFieldEx(TmpPtrFieldName(*objectPtr), kTypeULong, flags, nullptr);
    if (unique) objectPtr->put_Unique(false);
    plan.columns.push_back(MakeColumn(values, &source, Role::kPointer));
    mPointers.push_back({objectPtr, values, unique, kNoTarget});

    smart_ptr<I_FldObjectPtr> link = query_interface<I_FldObjectPtr>(objectPtr);
    smart_ptr<I_Table> target = link ? link->get_Target() : nullptr;
    if (!target) return;
    TablePlan& targetPlan = PlanOf(target);
    // One key field serves every pointer to the table: the first pointer adds it and later ones
    // find it here.
    if (!targetPlan.key) {
        targetPlan.key = targetPlan.table->AddFieldEx(String(kTmpKeyFieldName), kTypeULong, kFieldTempVolume, nullptr);
        // No source field is given, because this column takes its number from the source table's
        // current record.
        targetPlan.columns.push_back(MakeColumn(targetPlan.key, nullptr, Role::kRecID));
    }
    // The difference of the addresses is the plan's index: 2 for the third plan, which
    // `RestoreObjectPtrValues` uses to find the key field again.
    mPointers.back().target = size_t(&targetPlan - mPlans.data());
}

PreviousConversion::TablePlan& PreviousConversion::PlanOf(const smart_ptr<I_Table>& table) {
    for (TablePlan& plan : mPlans)
        if (static_cast<I_Table*>(plan.table.get()) == table.get()) return plan;
    // Reached when the target is not among the tables made by this conversion; there would be no
    // old RecIDs to match.
    throw xInternalError(err::kInvalidParameter, "PreviousConversion: an ObjectPtr target outside the conversion");
}

PreviousConversion::Column PreviousConversion::MakeColumn(const smart_ptr<I_FieldEx>& field, I_PreviousField* source,
                                                          Role role) {
    // The interfaces are looked up once for each column, not for each record. Those the field or
    // its value lacks stay null, and `ConvertFieldValue` picks one by the source type. The date,
    // time and binary ones belong to the value the field holds now, so they serve only as long as
    // the field keeps that same object.
    Column column;
    column.field = field;
    column.source = source;
    column.role = role;
    if (source) column.type = PreviousType(source->get_TypeCode());
    const smart_ptr<I_Value> value = field->get_Value();
    column.date = query_interface<I_ValueDate>(value);
    column.time = query_interface<I_ValueTime>(value);
    column.dateTime = query_interface<I_ValueDateTime>(value);
    column.binary = query_interface<I_ValueBinary>(value);
    column.blob = query_interface<I_FldBlob>(field);
    column.picture = query_interface<I_FldPicture>(field);
    return column;
}

void PreviousConversion::ConvertRecords() {
    for (TablePlan& plan : mPlans) {
        I_PreviousTable& source = *plan.source;
        const u32 count = source.get_RecordCount();
        // An empty table is skipped before the source is asked for a first record.
        if (count == 0) continue;
        source.FirstRecord();
        for (u32 i = 0; i < count; ++i) {
            ConvertRecord(plan);
            source.NextRecord();
        }
    }
}

void PreviousConversion::ConvertRecord(TablePlan& plan) {
    // Starts from a blank record, because the ObjectPtr fields have no column and are not set
    // below.
    plan.table->SetBlank(kChangeWithoutOldValue);
    for (const Column& column : plan.columns) {
        // The role is tested before the source is touched, since a key column has a null source.
        if (column.role == Role::kRecID) {
            column.field->get_ValueForChange(kChangeWithoutOldValue)->put_ULong(plan.source->get_RecID());
        } else if (column.source->get_IsNull()) {
            column.field->put_IsNull(true, kKeepOldValue);
        } else if (column.role == Role::kPointer) {
            // The old number is stored unchanged. A 12 here will later find the target record
            // whose key field holds 12, whatever its RecID is now.
            column.field->get_ValueForChange(kChangeWithoutOldValue)->put_ULong(u32(column.source->get_Integer()));
        } else {
            ConvertFieldValue(column);
        }
    }
    plan.table->AddRecord();
}

// Chooses by the type of the source field, not of the new one. `ConvertRecord` has dealt with NULL
// already, so the source holds a value here.
void PreviousConversion::ConvertFieldValue(const Column& column) {
    const I_PreviousField& old = *column.source;
    I_FieldEx& field = *column.field;
    const auto value = [&] { return field.get_ValueForChange(kChangeWithoutOldValue); };
    switch (column.type) {
        case PreviousType::kBoolean:
        case PreviousType::kByte:
        case PreviousType::kShort:
        case PreviousType::kUShort:
        case PreviousType::kLong:
        case PreviousType::kULong:
        case PreviousType::kMedium:
        case PreviousType::kUMedium:
        case PreviousType::kLLong:
            value()->put_LLong(old.get_Integer());
            break;
        case PreviousType::kULLong:
            // The cast reads the same 64 bits as unsigned: a -1 from `get_Integer` is stored as
            // 18446744073709551615.
            value()->put_ULLong(static_cast<u64>(old.get_Integer()));
            break;
        case PreviousType::kFloat:
        case PreviousType::kDouble:
            value()->put_Double(old.get_Real());
            break;
        case PreviousType::kString:
        case PreviousType::kVarChar:
            value()->put_String(FromLatin1(old.get_Text()));
            break;
        case PreviousType::kText: {
            // The length is passed along with the bytes, so a zero byte inside the text does not
            // end it.
            const std::span<const u8> bytes = old.get_Bytes();
            value()->put_String(
                FromLatin1(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
            break;
        }
        case PreviousType::kDate: {
            // Called for its effect alone: it opens the field's value for a change, which is then
            // written through the interface kept in the column. The other cases that use such an
            // interface do the same.
            value();
            const DateParts date = old.get_Date();
            column.date->put_Date(date.year, date.month, date.day);
            break;
        }
        case PreviousType::kTime: {
            value();
            const TimeParts time = old.get_Time();
            column.time->put_Time(time.hour, time.minute, time.second, 0);
            break;
        }
        case PreviousType::kDateTime: {
            value();
            TimeParts time = old.get_Time();
            // Whole seconds only, as for a plain time, whatever the source gave.
            time.millisecond = 0;
            column.dateTime->put_DateTime(old.get_Date(), time);
            break;
        }
        case PreviousType::kFixedBinary:
        case PreviousType::kVarBinary: {
            std::span<const u8> bytes = old.get_Bytes();
            // The new field decides the way here, as a VarBinary may have become a BLOB. With a
            // length limit of 200, a value of 300 bytes is stored as its first 200.
            if (column.blob) {
                // A VarBinary too long for this format went into a BLOB, up to its length.
                if (bytes.size() > old.GetMaxLen()) bytes = bytes.first(old.GetMaxLen());
                column.blob->WriteData(bytes.data(), u32(bytes.size()));
            } else {
                value();
                column.binary->put_Data(bytes.data(), u32(bytes.size()));
            }
            break;
        }
        case PreviousType::kBlob: {
            const std::span<const u8> bytes = old.get_Bytes();
            column.blob->WriteData(bytes.data(), u32(bytes.size()));
            break;
        }
        case PreviousType::kPicture: {
            // Without a picture the field stays as the blank record left it.
            const DIBPtr picture = old.get_Picture();
            // A picture that cannot be written as a JPEG would otherwise vanish unnoticed.
            if (picture && !column.picture->PutDIB(picture.get(), kPictJPEG, kPictureQuality, 0))
                throw xValueError(err::kValueError, field.get_Name(), String("JPEG"));
            break;
        }
        default:
            break;
    }
}

void PreviousConversion::RestoreObjectPtrValues() {
    for (const Pointer& pointer : mPointers) {
        // Pointers without a target have no key field to match, and an empty table has nothing to
        // fill.
        if (pointer.target == kNoTarget || pointer.objectPtr->get_Table()->get_RecordCount() == 0) continue;
        // Matches the old pointer numbers in `values` against the old RecIDs in the target table's
        // key field.
        query_interface<I_FldObjectPtr>(pointer.objectPtr)->FillFromKeys(mPlans[pointer.target].key, pointer.values);
    }
}

void PreviousConversion::RemoveTemporaryFields() {
    for (const Pointer& pointer : mPointers) {
        pointer.objectPtr->get_Table()->DropField(pointer.values);
        // Uniqueness returns only now that the pointers are filled. This loop also covers the
        // pointers that were passed over in the filling, so a conversion without records gets its
        // unique fields back too.
        if (pointer.unique && !pointer.objectPtr->get_Unique()) pointer.objectPtr->put_Unique(true);
    }
    // Key fields are dropped by table and not by pointer, because several pointers may share one.
    // Tables that nothing points to have none.
    for (TablePlan& plan : mPlans)
        if (plan.key) plan.table->DropField(plan.key);
}

}  // namespace kor
