#pragma once

#include <vector>

#include "kor/table.h"

namespace kor {

// The SQL texts a table keeps for its CHECK constraints and formulas, which are compiled again
// by name each time the database opens. A rename of the table or of one of its fields is
// allowed only when every text that compiles before it still compiles after it: the texts are
// not rewritten, so a text that named the old name would stop guarding, or read NULL, once
// the database is opened again.
class StoredTexts {
public:
    // The texts of `table` that compile under its current names.
    explicit StoredTexts(I_Table& table);
    StoredTexts(const StoredTexts&) = delete;
    StoredTexts& operator=(const StoredTexts&) = delete;

    // Throws `xConstraintError` 0x23506 naming the constraint or calculated field whose text no
    // longer compiles under the table's names now.
    void CheckStillCompile() const;

private:
    struct Text {
        bool check;  // a CHECK condition, or else a formula
        String owner;
        String text;
    };
    static bool Compiles(I_Table& table, const Text& text) noexcept;

    I_Table& mTable;
    std::vector<Text> mTexts;
};

}  // namespace kor
