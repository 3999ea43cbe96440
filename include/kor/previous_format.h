#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "kor/db_mode.h"
#include "kor/picture.h"
#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"
#include "kshared/values/date_time.h"

// Databases of the previous file format. The engine reads them only through a reader that a
// host installs: the classes below are the questions the conversion asks of such a database.
// Texts of the previous format are 8-bit Latin-1; the engine widens each byte to the code
// point of the same value.
namespace kor {

class I_Location;

// The type codes of the previous format's fields.
enum class PreviousType : u8 {
    kBoolean = 2,
    kByte = 3,
    kShort = 4,
    kUShort = 5,
    kLong = 6,
    kULong = 7,
    kFloat = 8,
    kDouble = 9,
    kString = 10,
    kDate = 12,
    kTime = 13,
    kDateTime = 14,
    kObjectPtr = 15,
    kText = 17,
    kSound = 18,
    kPicture = 19,
    kMovie = 20,
    kBlob = 21,
    kMedium = 22,
    kUMedium = 23,
    kFixedBinary = 24,
    kVarBinary = 25,
    kVarChar = 26,
    kLLong = 27,
    kULLong = 28,
    kMoney = 29,
    kRecID = 30,
};

// The flag bits a previous field answers in `CheckFlags`.
enum PreviousFieldFlag : u32 {
    kPreviousIndexed = 1,
    kPreviousUnique = 2,
    kPreviousNullable = 16,
    kPreviousByWords = 32,
    kPreviousCompressed = 64,
    kPreviousMethod = 1024,
};

// A field of a previous table: its description, and the value it holds for the table's
// current record. Each value read is asked only of the types it names.
class I_PreviousField {
public:
    virtual ~I_PreviousField() = default;

    virtual std::string_view get_Name() const = 0;
    // 1 to 30 for the types of the format; any other byte is a type the engine does not know.
    virtual u8 get_TypeCode() const = 0;
    virtual bool CheckFlags(u32 mask) const = 0;
    // The formula of a calculated field, or null.
    virtual const char* GetMethod() const = 0;
    // String, VarChar, FixedBinary and VarBinary.
    virtual u16 GetMaxLen() const = 0;
    // String, VarChar and Text: the name of the text's language, "ASCII" for plain text.
    virtual std::string_view GetLanguage() const = 0;
    // Text, Sound, Picture, Movie and BLOB.
    virtual u32 get_SegmentSize() const = 0;
    // ObjectPtr: the name of the target table (empty for none) and its deletion control,
    // 0 to 2.
    virtual std::string_view get_TargetTable() const = 0;
    virtual u8 get_DeletionControl() const = 0;

    virtual bool get_IsNull() const = 0;
    // Boolean, the integers and ObjectPtr, as 64 bits: signed types sign-extended, unsigned
    // ones zero-extended.
    virtual i64 get_Integer() const = 0;
    // Float and Double.
    virtual double get_Real() const = 0;
    // String and VarChar: the text up to its terminating zero.
    virtual std::string_view get_Text() const = 0;
    // Date and DateTime; Time and DateTime.
    virtual DateParts get_Date() const = 0;
    virtual TimeParts get_Time() const = 0;
    // FixedBinary, VarBinary, Text and BLOB: all the value's bytes.
    virtual std::span<const u8> get_Bytes() const = 0;
    // Picture: the picture as a device-independent bitmap, or null.
    virtual DIBPtr get_Picture() const = 0;
};

// A table of a previous database. Fields and records count from 1; the objects answered are
// borrowed and live as long as the database stays open.
class I_PreviousTable {
public:
    virtual ~I_PreviousTable() = default;

    virtual std::string_view get_Name() const = 0;
    virtual u16 get_FieldCount() const = 0;
    virtual I_PreviousField* get_Field(u16 position) = 0;
    virtual u32 get_RecordCount() const = 0;
    virtual void FirstRecord() = 0;
    virtual void NextRecord() = 0;
    virtual RecID get_RecID() const = 0;
};

// A database of the previous format, opened once and closed once.
class I_PreviousDatabase {
public:
    virtual ~I_PreviousDatabase() = default;

    // Both before `Open`. An empty key is a key of length 0.
    virtual void SetEncryption(std::string_view key) = 0;
    virtual void SetStructureEncryption(std::string_view key) = 0;
    // `path` is the full path of the database's first file, UTF-8. A database that cannot be
    // opened throws.
    virtual void OpenDataBase(const char* path) = 0;
    virtual void CloseDataBase() = 0;

    virtual u16 get_SchemaVersion() const = 0;
    // The order of a date's parts, as `EDateFormat` counts them.
    virtual u8 get_DateFormat() const = 0;
    virtual char get_DateSep() const = 0;
    virtual char get_TimeSep() const = 0;
    virtual u32 get_SegmentSize() const = 0;
    virtual DbMode get_Mode() const = 0;
    virtual u16 get_TableCount() const = 0;
    virtual I_PreviousTable* get_Table(u16 position) = 0;
};

// The reader's library as a whole: it is started, told the file extensions of this engine,
// and makes database objects.
class I_PreviousKernel {
public:
    virtual ~I_PreviousKernel() = default;

    // Asked at the start of every conversion; there is no matching stop.
    virtual void Start(u32 cacheSize) = 0;
    // Description, data, BLOB and index files, each like ".kdb".
    virtual void SetExtensions(const char* description, const char* data, const char* blob, const char* index) = 0;
    virtual std::unique_ptr<I_PreviousDatabase> NewDatabase() = 0;
};

// Installs the reader the conversion uses and answers the one it replaces; null removes it.
KOR_API std::unique_ptr<I_PreviousKernel> InstallPreviousKernel(std::unique_ptr<I_PreviousKernel> kernel);

// Converts the previous database at `source` into a new database of this format at `target`,
// with its tables, fields and calculated fields, and with `withRecords` also its records and
// the ObjectPtr values between them. The keys (null: none) open the source; a segment size of
// 0 takes the source's. Without an installed reader it throws xFeatureError 0x0A000 and
// creates nothing; a source that cannot be opened fails before the target is created.
KOR_API void ConvertDB_1_2(const smart_ptr<I_Location>& source, const smart_ptr<I_Location>& target, bool withRecords,
                           const char* key, const char* structureKey, u32 segmentSize);

}  // namespace kor
