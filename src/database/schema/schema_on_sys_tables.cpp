/*
 * Turns calls on schema objects into reads and writes of rows in two system tables, both reached
 * through `mItems`. `AddItem` gives an object its row and notes the row number in it; properties
 * are then found by that number and their kind, so a property written before `AddItem` is silently
 * dropped. Reads end in `ReadProperty` or `ReadLongProperty`, while property writes pass
 * `MayWrite` and then count a change.
 */
#include "database/schema/schema_on_sys_tables.h"

#include "database/schema/schema_factory.h"
#include "database/schema/system_table.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kshared/sets/bit_set.h"

namespace kor {

smart_ptr<I_Schema> CreateSchemaOnSysTables(I_DatabaseEx* database) {
    // Tested here because the constructor takes a reference, which cannot be null.
    if (database == nullptr)
        throw xInternalError(err::kInvalidParameter, "CreateSchemaOnSysTables() without a database");
    return smart_ptr<I_Schema>(new Schema_OnSysTables(*database));
}

Schema_OnSysTables::Schema_OnSysTables(I_DatabaseEx& database) : mDatabase(database), mItems(new SysItem(database)) {}

void Schema_OnSysTables::Create() {
    mItems->Create();
    // Set only after the tables are made, so a failure that throws does not mark the schema open.
    mOpen = true;
}

void Schema_OnSysTables::Open() {
    mItems->Open();
    mOpen = true;
}

void Schema_OnSysTables::Close() {
    // Cleared first, so even when closing the tables throws, later property writes are ignored and
    // `FindItems` answers null.
    mOpen = false;
    mItems->Close();
}

u32 Schema_OnSysTables::AddItem(I_SchemaStorable* object) {
    if (object == nullptr) return 0;
    const I_SchemaStorable* owner = object->get_Owner();
    // The owner must have its row by now: with a row number of 0 it would give this row no parent,
    // as if there were no owner.
    const RecID rec = mItems->AddItemRow(owner != nullptr ? owner->get_ItemRecID() : 0, object->get_SchemaKind());
    object->put_ItemRecID(rec);
    CountChange();
    return rec;
}

void Schema_OnSysTables::RemoveItem(I_SchemaStorable* object) {
    if (object == nullptr) return;
    mItems->DeleteItemRow(object->get_ItemRecID());
    // Zero means "no row": later property writes on the object do nothing and reads answer 0 or an
    // empty text.
    object->put_ItemRecID(0);
    CountChange();
}

String Schema_OnSysTables::ReadProperty(u32 item, SchemaKind kind, bool* found, bool longTextOnly) {
    // A property written with no text keeps its row with both columns NULL: it is not stored,
    // while an empty text is.
    const RecID row = mItems->FindRow(item, kind);
    bool held = false;
    String text;
    if (row != 0 && !longTextOnly) text = mItems->ReadText(row, SysItem::kValue, &held);
    // An empty text in "Value" has already set `held`, so it still counts as found when
    // "TextValue" holds nothing.
    if (row != 0 && text.isEmpty()) {
        bool inLong = false;
        String longText = mItems->ReadText(row, SysItem::kTextValue, &inLong);
        if (inLong) {
            text = std::move(longText);
            held = true;
        }
    }
    if (found != nullptr) *found = held;
    return text;
}

i32 Schema_OnSysTables::ReadLongProperty(u32 item, SchemaKind kind, bool* found) {
    i32 number = 0;
    const RecID row = mItems->FindRow(item, kind);
    if (mItems->ReadNumber(row, number)) {
        if (found != nullptr) *found = true;
        return number;
    }
    if (row == 0) {
        if (found != nullptr) *found = false;
        return 0;
    }
    // The row exists but gave no number directly, so its text is parsed; `found` then tells that a
    // text is held, not that it is a number.
    return ReadProperty(item, kind, found, false).parseInt();
}

i32 Schema_OnSysTables::get_LongPropertyOfItem(u32 item, SchemaKind kind, bool* found) {
    return ReadLongProperty(item, kind, found);
}

i32 Schema_OnSysTables::get_LongProperty(I_SchemaStorable* object, SchemaKind kind, bool* found) {
    // `found` is left untouched here, so a caller that tests it must set it beforehand.
    if (object == nullptr || object->get_ItemRecID() == 0) return 0;
    return ReadLongProperty(object->get_ItemRecID(), kind, found);
}

String Schema_OnSysTables::get_PropertyOfItem(u32 item, SchemaKind kind, bool* found) {
    return ReadProperty(item, kind, found, false);
}

String Schema_OnSysTables::get_Property(I_SchemaStorable* object, SchemaKind kind, bool* found) {
    if (object == nullptr || object->get_ItemRecID() == 0) return String();
    return ReadProperty(object->get_ItemRecID(), kind, found, false);
}

String Schema_OnSysTables::get_TextProperty(I_SchemaStorable* object, SchemaKind kind, bool* found) {
    if (object == nullptr || object->get_ItemRecID() == 0) return String();
    return ReadProperty(object->get_ItemRecID(), kind, found, true);
}

bool Schema_OnSysTables::get_CanWrite(const I_SchemaStorable* object) const {
    return mOpen && object != nullptr && object->get_ItemRecID() != 0 && !get_IsReadOnly();
}

bool Schema_OnSysTables::MayWrite(const I_SchemaStorable* object) const {
    // Throws only when being read-only is the sole obstacle; a closed schema, a null object or one
    // without a row makes the write a silent no-op.
    if (mOpen && object != nullptr && object->get_ItemRecID() != 0 && get_IsReadOnly())
        throw xDBError(err::kStorageIsReadOnly);
    return get_CanWrite(object);
}

void Schema_OnSysTables::WriteProperty(I_SchemaStorable* object, SchemaKind kind, const UChar* text, i32 length) {
    if (!MayWrite(object)) return;
    // A long text goes to "TextValue", where every reader looks when "Value" is empty.
    const SysItem::EColumn column =
        text != nullptr && length >= kLongTextLength ? SysItem::kTextValue : SysItem::kValue;
    // A text of 503 characters goes to "Value" and one of 504 to "TextValue"; a null text takes
    // "Value".
    mItems->PutText(object->get_ItemRecID(), kind, column, text, length, text != nullptr);
    CountChange();
}

void Schema_OnSysTables::put_Property(I_SchemaStorable* object, SchemaKind kind, const String& text) {
    WriteProperty(object, kind, text.c_str(), text.length());
}

void Schema_OnSysTables::put_Property(I_SchemaStorable* object, SchemaKind kind, const UChar* text) {
    WriteProperty(object, kind, text, text != nullptr ? String(text).length() : 0);
}

void Schema_OnSysTables::put_LongProperty(I_SchemaStorable* object, SchemaKind kind, i32 value) {
    // An `i32` has at most 11 characters in decimal, so it lands in "Value", where
    // `ReadLongProperty` looks first.
    put_Property(object, kind, String().setInt(value));
}

void Schema_OnSysTables::put_TextProperty(I_SchemaStorable* object, SchemaKind kind, const String& text) {
    if (!MayWrite(object)) return;
    // Goes to "TextValue" whatever its length, because `get_TextProperty` skips "Value" and would
    // miss a short text put there.
    mItems->PutText(object->get_ItemRecID(), kind, SysItem::kTextValue, text.c_str(), text.length(), false);
    CountChange();
}

void Schema_OnSysTables::put_TextProperty(I_SchemaStorable* object, SchemaKind kind, const UChar* text) {
    if (text != nullptr) {
        // The other overload tests and counts, so returning right after it keeps this to one
        // counted change.
        put_TextProperty(object, kind, String(text));
        return;
    }
    if (!MayWrite(object)) return;
    mItems->PutText(object->get_ItemRecID(), kind, SysItem::kTextValue, nullptr, 0, false);
    CountChange();
}

smart_ptr<BitSet> Schema_OnSysTables::FindItems(u32 parent, SchemaKind kind) {
    // Null stands for a closed schema, and `LoadChildrenOfKind` takes it as no children.
    return mOpen ? mItems->FindRows(parent, kind) : nullptr;
}

void Schema_OnSysTables::put_Encryptors(const smart_ptr<I_Encryptor>& encryptor,
                                        const smart_ptr<I_Encryptor>& decryptor) {
    // Both tables must get the same pair, since reading a property can involve the description as
    // well as the items.
    InstallSystemTableCiphers(mItems->get_Table(), encryptor, decryptor);
    InstallSystemTableCiphers(mItems->get_Description().get_Table(), encryptor, decryptor);
}

void Schema_OnSysTables::Reencrypt(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor) {
    // Recodes the item table and then the description with the same pair, without counting a
    // schema change.
    RecodeSystemTable(mItems->get_Table(), encryptor, decryptor);
    RecodeSystemTable(mItems->get_Description().get_Table(), encryptor, decryptor);
}

}  // namespace kor
