#pragma once

#include <map>
#include <utility>

#include "database/schema/schema_storable.h"
#include "frame/error_codes.h"
#include "kor/schema.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"

namespace kor::test {

// The stored properties of objects, kept in memory by object as a schema keeps them in its
// rows. Rows are handed out as objects ask for them; `FindItems` answers the rows made under
// a parent for a kind.
class FakeSchema final : public Unknown_Imp<I_Schema> {
public:
    u32 get_SystemTableCount() const override { return mSystemTables; }
    u32 get_SystemLinkCount() const override { return 0; }
    u32 get_SystemIndexCount() const override { return mSystemIndexes; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    u64 get_Size() const override { return 0; }
    bool get_IsOpen() const override { return true; }
    void Close() override { ++mCloses; }
    void Create() override { ++mCreates; }
    void Flush() override { ++mFlushes; }
    void Open() override { ++mOpens; }

    u32 get_ChangeCount() const override { return mLastRow; }

    u32 AddItem(I_SchemaStorable* object) override {
        const u32 rec = ++mLastRow;
        I_SchemaStorable* owner = object->get_Owner();
        mRows[rec] = {owner ? owner->get_ItemRecID() : 0, object->get_SchemaKind()};
        object->put_ItemRecID(rec);
        return rec;
    }
    // The row goes with the properties kept on it.
    void RemoveItem(I_SchemaStorable* object) override {
        const u32 row = object->get_ItemRecID();
        for (auto* column : {&mRowTexts, &mRowLongTexts})
            std::erase_if(*column, [&](const auto& entry) { return entry.first.first == row; });
        for (auto* column : {&mTexts, &mLongTexts})
            std::erase_if(*column, [&](const auto& entry) { return entry.first.first == object; });
        mRows.erase(row);
        object->put_ItemRecID(0);
    }

    i32 get_LongPropertyOfItem(u32 item, SchemaKind kind, bool* found) override {
        return get_PropertyOfItem(item, kind, found).parseInt();
    }
    i32 get_LongProperty(I_SchemaStorable* object, SchemaKind kind, bool* found) override {
        return get_Property(object, kind, found).parseInt();
    }
    String get_PropertyOfItem(u32 item, SchemaKind kind, bool* found) override {
        for (auto& [key, text] : mTexts)
            if (key.first->get_ItemRecID() == item && key.second == kind) {
                if (found) *found = true;
                return text;
            }
        if (auto it = mRowTexts.find({item, kind}); it != mRowTexts.end()) {
            if (found) *found = true;
            return it->second;
        }
        if (found) *found = false;
        return String();
    }
    // The short-text column, else what a forgotten object left in the row, else the long-text
    // column, else, with `mSharedRows`, what another object left in the same row.
    String get_Property(I_SchemaStorable* object, SchemaKind kind, bool* found) override {
        auto it = mTexts.find({object, kind});
        if (it != mTexts.end()) {
            if (found) *found = true;
            return it->second;
        }
        if (auto row = mRowTexts.find({object->get_ItemRecID(), kind}); row != mRowTexts.end()) {
            if (found) *found = true;
            return row->second;
        }
        bool inLongText = false;
        String text = get_TextProperty(object, kind, &inLongText);
        if (inLongText || !mSharedRows || object->get_ItemRecID() == 0) {
            if (found) *found = inLongText;
            return text;
        }
        return get_PropertyOfItem(object->get_ItemRecID(), kind, found);
    }
    String get_TextProperty(I_SchemaStorable* object, SchemaKind kind, bool* found) override {
        auto it = mLongTexts.find({object, kind});
        if (it == mLongTexts.end()) {
            auto row = mRowLongTexts.find({object->get_ItemRecID(), kind});
            if (found) *found = row != mRowLongTexts.end();
            return row == mRowLongTexts.end() ? String() : row->second;
        }
        if (found) *found = true;
        return it->second;
    }
    void put_Property(I_SchemaStorable* object, SchemaKind kind, const String& text) override {
        FailIfAsked();
        mTexts[{object, kind}] = text;
        ++mWrites;
    }
    // A null text leaves the column without text.
    void put_Property(I_SchemaStorable* object, SchemaKind kind, const UChar* text) override {
        if (text)
            put_Property(object, kind, String(text));
        else
            mTexts.erase({object, kind});
    }
    void put_LongProperty(I_SchemaStorable* object, SchemaKind kind, i32 value) override {
        put_Property(object, kind, String().setInt(value));
    }
    void put_TextProperty(I_SchemaStorable* object, SchemaKind kind, const String& text) override {
        FailIfAsked();
        mLongTexts[{object, kind}] = text;
        ++mWrites;
    }
    void put_TextProperty(I_SchemaStorable* object, SchemaKind kind, const UChar* text) override {
        if (text)
            put_TextProperty(object, kind, String(text));
        else
            mLongTexts.erase({object, kind});
    }

    smart_ptr<BitSet> FindItems(u32 parent, SchemaKind kind) override {
        smart_ptr<BitSet> rows;
        for (auto& [rec, row] : mRows)
            if (row.first == parent && row.second == kind) {
                if (!rows) rows = make_counted<BitSet>(mLastRow);
                rows->Append(rec);
            }
        return rows;
    }

    void put_Encryptors(const smart_ptr<I_Encryptor>&, const smart_ptr<I_Encryptor>&) override {}
    void Reencrypt(const smart_ptr<I_Encryptor>&, const smart_ptr<I_Encryptor>&) override {}

    // Gives the row of `from` to `to`, as a reopened object finds the row of its earlier self.
    void MoveRow(I_SchemaStorable* from, I_SchemaStorable* to) {
        for (auto* column : {&mTexts, &mLongTexts}) {
            std::map<std::pair<I_SchemaStorable*, SchemaKind>, String> moved;
            for (auto& [key, text] : *column) moved[{key.first == from ? to : key.first, key.second}] = text;
            *column = std::move(moved);
        }
    }

    // As a database that closes: every stored property stays with its row, and no longer with
    // the object that wrote it, so that the objects may go and new ones read the rows back
    // through their RecIDs. What objects without a row wrote is dropped.
    void ForgetObjects() {
        const auto keep = [](auto& byObject, auto& byRow) {
            for (auto& [key, text] : byObject)
                if (const u32 row = key.first->get_ItemRecID(); row != 0) byRow[{row, key.second}] = text;
            byObject.clear();
        };
        keep(mTexts, mRowTexts);
        keep(mLongTexts, mRowLongTexts);
    }

    // The short-text and the long-text column of each object's row.
    std::map<std::pair<I_SchemaStorable*, SchemaKind>, String> mTexts;
    std::map<std::pair<I_SchemaStorable*, SchemaKind>, String> mLongTexts;
    // The columns of rows whose objects were forgotten, by {row, kind}; an object's own
    // entry above comes first.
    std::map<std::pair<u32, SchemaKind>, String> mRowTexts;
    std::map<std::pair<u32, SchemaKind>, String> mRowLongTexts;
    // RecID -> {parent row, kind}.
    std::map<u32, std::pair<u32, SchemaKind>> mRows;
    u32 mLastRow = 0;
    int mWrites = 0;
    int mFlushes = 0;
    int mOpens = 0;
    int mCloses = 0;
    int mCreates = 0;
    // The first tables and indexes of a database that the schema declares its own.
    u32 mSystemTables = 0;
    u32 mSystemIndexes = 0;
    bool mReadOnly = false;
    // Objects read the rows of other objects with their RecID, as objects made again from a
    // stored schema do; every object keyed in the maps must then stay alive.
    bool mSharedRows = false;
    // Every text write throws, as a schema whose files refuse writes does.
    bool mFailWrites = false;

private:
    void FailIfAsked() const {
        if (mFailWrites) throw xDBError(err::kStorageIsReadOnly, "FakeSchema");
    }
};

}  // namespace kor::test
