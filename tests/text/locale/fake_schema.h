#pragma once

#include <map>
#include <utility>

#include "kor/schema.h"

namespace kor::test {

// The stored properties of objects, kept in memory as a schema keeps them in its rows.
class FakeSchema final : public Unknown_Imp<I_Schema> {
public:
    String get_Property(I_SchemaStorable* object, SchemaKind kind, bool* found) override {
        auto it = mTexts.find({object, kind});
        if (found) *found = it != mTexts.end();
        return it == mTexts.end() ? String() : it->second;
    }
    i32 get_LongProperty(I_SchemaStorable* object, SchemaKind kind, bool* found) override {
        return get_Property(object, kind, found).parseInt();
    }
    void put_Property(I_SchemaStorable* object, SchemaKind kind, const String& text) override {
        mTexts[{object, kind}] = text;
        ++mWrites;
    }
    void put_LongProperty(I_SchemaStorable* object, SchemaKind kind, i32 value) override {
        put_Property(object, kind, String().setInt(value));
    }

    // Gives the row of `from` to `to`, as a reopened object finds the row of its earlier self.
    void MoveRow(I_SchemaStorable* from, I_SchemaStorable* to) {
        std::map<std::pair<I_SchemaStorable*, SchemaKind>, String> moved;
        for (auto& [key, text] : mTexts) moved[{key.first == from ? to : key.first, key.second}] = text;
        mTexts = std::move(moved);
    }

    std::map<std::pair<I_SchemaStorable*, SchemaKind>, String> mTexts;
    int mWrites = 0;
};

}  // namespace kor::test
