#pragma once

#include <string>
#include <vector>

#include "exchange/xml/dumpable_xml.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/props/link_rules.h"

namespace kor {

class I_DatabaseEx;
class I_FldBlob;

// ObjectPtr fields of a whole-database load whose target table had not been described yet
// when the field was made. The tables of a dump come in any order, so such a field waits here
// for its target and deletion control until every table exists.
class PendingObjectPtrTargets {
public:
    void Add(const smart_ptr<I_FieldEx>& field, String targetName, EOnDeletion rule);
    // Gives each waiting field its target (found by name) and its deletion control, then
    // forgets them all. A name that still names no table leaves its field without a target.
    void Apply(I_DatabaseEx& database);
    bool get_IsEmpty() const noexcept { return mPending.empty(); }

private:
    struct Pending {
        smart_ptr<I_FieldEx> field;
        String target;
        EOnDeletion rule;
    };
    std::vector<Pending> mPending;
};

// The element handler of one field. It writes the field's description ("FieldDesc") and the
// field's "f" element of a record value, and it makes the field of a "FieldDesc" being read.
//
// "FieldDesc", one value element a line, in this order:
//   Type            the type's name for "en_US"
//   Indexed, Unique, Nullable                      1 or 0
//   IndexByWords    fields that hold text (String, VarChar, Text)
//   Compressed      BLOB, Text and Picture fields
//   Target, DeletionControl                        ObjectPtr fields
//   MaxLength       String, VarChar, FixedBinary, VarBinary
//   SegmentSize     BLOB, Text and Picture fields
//   Method          the formula of a calculated field
//   AutoIncrement   1, for an identity field only (its formula is the RecID)
//   IndexStyleName  a named index style that is not temporary
// Every value element keeps all of its text as the parser gives it back.
//
// The "f" element of a value, for the table's current record: none for NULL; texts escaped in
// CDATA; binary, BLOB and Picture data as hexadecimal digits (a BLOB or Picture on a line of
// its own when formatted); every other type as the text of its value class.
class Dumpable_XML_Field final : public Dumpable_XML {
public:
    // For writing the field.
    explicit Dumpable_XML_Field(const smart_ptr<I_Field>& field);
    // For reading the description of the field `name` of `table`. `pending` (borrowed, may be
    // null) takes an ObjectPtr field whose target table does not exist yet; without it such a
    // field is made without a target.
    Dumpable_XML_Field(const smart_ptr<I_TableEx>& table, const UChar* name,
                       PendingObjectPtrTargets* pending = nullptr);

    void WriteDescription(const smart_ptr<I_Dumper>& dumper) override;
    void WriteData(const smart_ptr<I_Dumper>& dumper) override;
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override;

    // For a writer of many records: once `TakeDumper` has taken the dumper, each call writes
    // the "f" element of the current record with no cast or look-up.
    bool Prepare(const smart_ptr<I_Dumper>& dumper) noexcept { return TakeDumper(dumper); }
    void WriteValue();

    // The field written, or the one made from the description read; null until then, and
    // when the table had a field of that name already.
    const smart_ptr<I_Field>& get_Field() const noexcept { return mField; }

private:
    ~Dumpable_XML_Field() override;

    static void StartElement(void* userData, const UChar* name, const UChar** attributes);
    static void EndElement(void* userData, const UChar* name);
    static void CharacterData(void* userData, const UChar* text, int length);

    void OnEnd(i32 id);
    void CreateFieldFromDescription();

    // Writing.
    smart_ptr<I_Field> mField;
    VALUE_TYPE mType = kTypeEmpty;
    I_FldBlob* mBlob = nullptr;  // BLOB and Picture values: borrowed from the field
    std::u16string mStartTag;    // `<f n="...">`, made once
    std::u16string mScratch;     // the text of one value
    std::vector<u8> mBytes;      // the data of one BLOB or Picture value

    // Reading.
    smart_ptr<I_TableEx> mTable;
    PendingObjectPtrTargets* mPending = nullptr;
    String mName;
    u32 mTypeCode = 0;
    u32 mFlags = 0;
    u32 mMaxLength = 0;
    String mTargetName;
    u32 mDeletionControl = kOnDeletionSetNull;
    u32 mSegmentSize = 0;
    String mMethod;
    String mIndexStyleName;
    String mText;
    i32 mCurrent = kNoElement;
};

}  // namespace kor
