#pragma once

#include <vector>

#include "kor/table.h"

namespace kor {

// The SQL texts a table keeps for its CHECK constraints and formulas, which are compiled again
// by name each time the database opens, and those of the tables linked to it, whose formulas
// may read its fields through a link. A rename of the table or of one of its fields is allowed
// only when every text that compiles before it still compiles after it: the texts are not
// rewritten, so a text that named the old name would stop guarding, or read NULL or another
// field, once it is compiled again.
class StoredTexts {
public:
    // The texts of `table` and of the tables linked to it that compile under the current names.
    explicit StoredTexts(I_Table& table);
    StoredTexts(const StoredTexts&) = delete;
    StoredTexts& operator=(const StoredTexts&) = delete;

    // Throws `xConstraintError` 0x23506 naming the constraint or calculated field whose text no
    // longer compiles under the table's names now.
    void CheckStillCompile() const;

private:
    struct Text {
        I_Table* table;  // the table that keeps the text
        bool check;      // a CHECK condition, or else a formula
        String owner;
        String text;
    };
    void Gather(I_Table& table);
    static bool Compiles(const Text& text) noexcept;

    std::vector<Text> mTexts;
};

}  // namespace kor
