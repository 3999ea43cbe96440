#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/xml/dumpable_xml.h"
#include "exchange/xml/dumpable_xml_field.h"
#include "kor/field.h"
#include "kor/table.h"

namespace kor {

class I_FldBlob;
class I_Localizable;

// The element handler of one table. It writes and reads two elements:
//
//   "BaseObjectDesc" Name=   FieldCount, the table's own LocaleInfo, one FieldDesc per field
//   "BaseObjectData" Name=   RecordCount, then one "Record" per record in the table's order:
//                            `<f n="RecID">` with the record's RecID, then one "f" per stored
//                            field that is not NULL, in field order (calculated fields have
//                            none)
//
// A "LocaleInfo" holds LocaleName, CollationAttributes (the eight collation attributes the
// table sets itself, by ICU's numbering), IOEncoding and StorageEncoding; each only when the
// table sets it itself.
//
// Reading, each "Record" blanks the record buffer, each "f" sets one field and the end of the
// record adds it with a new RecID. Text inside CDATA is stored exactly; text outside it loses
// its blanks at both ends. A load of one table drops the dumped RecIDs and ObjectPtr values; a
// whole-database load keeps them in temporary fields (`PrepareRecordLoad`).
class Dumpable_XML_Table : public Dumpable_XML {
public:
    // `pending` (borrowed, may be null) is handed to every field handler of a "FieldDesc":
    // a whole-database load gives its ObjectPtr fields their targets once all tables exist.
    // Without a table the handler writes nothing and takes no record.
    explicit Dumpable_XML_Table(const smart_ptr<I_TableEx>& table, PendingObjectPtrTargets* pending = nullptr);

    void WriteDescription(const smart_ptr<I_Dumper>& dumper) override;
    // An exception while the records are walked lowers the table's walk mark and passes on.
    void WriteData(const smart_ptr<I_Dumper>& dumper) override;
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override;

    // Readies the table for the records of a whole-database load, before its "BaseObjectData"
    // is read:
    // - the temporary key field, which takes each record's dumped RecID;
    // - a temporary pointer field beside each ObjectPtr field of the table that has a target,
    //   and beside the pointer field of each foreign key onto an identity field (whose values
    //   are the key records' RecIDs); the pointer's value goes into it, and the field names it
    //   as its partner;
    // - the foreign keys whose pointers this table holds let pointer records in before their
    //   keys, until `EndDeferredPointerChecks`.
    // A dumped RecID or pointer of 0 is kept as NULL, so it matches no record; records the
    // table had before the load keep NULL keys and their own pointers.
    void PrepareRecordLoad();

    const smart_ptr<I_TableEx>& get_Table() const noexcept { return mTable; }
    // Null until `PrepareRecordLoad`.
    const smart_ptr<I_FieldEx>& get_TmpKeyField() const noexcept { return mTmpKey; }

protected:
    ~Dumpable_XML_Table() override;

private:
    // How the text of an "f" element reaches the record buffer.
    enum class ESlotKind : u8 {
        kSkip,        // temporary fields; ObjectPtr values outside a database load
        kCalculated,  // a calculated field, AUTOINCREMENT among them: no value but an empty one
        kValue,       // the text is the value's text
        kData,        // BLOB and Picture: hexadecimal data
        kRecordID,    // the dumped RecID, into the temporary key field
        kPartner,     // a dumped RecID of another table, into the field's partner
    };
    struct Slot {
        I_FieldEx* field = nullptr;  // borrowed from the table
        I_FldBlob* blob = nullptr;   // kData
        ESlotKind kind = ESlotKind::kSkip;
    };

    static void StartElement(void* userData, const UChar* name, const UChar** attributes);
    static void EndElement(void* userData, const UChar* name);
    static void CharacterData(void* userData, const UChar* text, int length);

    void OnStart(i32 id, const UChar** attributes);
    // False when the handler released itself.
    bool OnEnd(i32 id);

    void WriteLocaleInfo(const smart_ptr<I_Dumper>& dumper);
    void WriteRecords(const std::vector<smart_ptr<Dumpable_XML_Field>>& writers, const smart_ptr<I_Dumper>& dumper);

    // The slots of the table's fields as they stand, made once a description and the
    // preparation are over.
    void MakeSlots();
    const Slot* FindSlot(const UChar* name);
    void CollectValueText(const UChar* text, int length);
    // The value of the "f" element just read; CDATA parts decoded, the outside trimmed.
    std::u16string_view ValueText();
    void SetFieldValue(const Slot& slot);

    smart_ptr<I_TableEx> mTable;
    I_Localizable* mLocale = nullptr;  // the table's own side, or null
    PendingObjectPtrTargets* mPending = nullptr;
    smart_ptr<I_FieldEx> mTmpKey;
    i32 mCurrent = kNoElement;
    String mText;  // a value element of the locale block

    std::vector<Slot> mSlots;
    bool mSlotsMade = false;
    size_t mNextSlot = 0;  // the slot the next "f" most likely names
    std::unordered_map<std::u16string, size_t> mSlotByName;
    Slot mRecordIdSlot;
    const Slot* mSlot = nullptr;  // of the "f" being read; null: dropped

    // The text of the "f" being read, and where its CDATA parts begin and end.
    std::u16string mValue;
    size_t mCDataBegin = std::u16string::npos;
    size_t mCDataEnd = 0;
    std::u16string mDecoded;
    std::vector<u8> mBytes;
};

// Gives the foreign keys whose pointers `table` holds their checks back, after a whole-database
// load. With `verify`, every stored pointer must then name a key: `xLinkError` 0x81524 (pointer
// field, record, key field) for the first that does not; a pointer onto an identity key counts
// as without key when its dumped RecID matched no record. Call it after the ObjectPtr values
// are filled and before the temporary fields go. The checks of every link are back before it
// throws; a table whose checks were never held is left as it is.
void EndDeferredPointerChecks(const smart_ptr<I_TableEx>& table, bool verify);

// Only the check of the pointers onto identity keys, for a loader that lifts the holds and
// checks the other foreign keys itself (`CheckStoredPointers`): the same call point, the same
// error.
void CheckTranslatedPointers(const smart_ptr<I_TableEx>& table);

}  // namespace kor
