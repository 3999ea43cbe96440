#pragma once

#include <vector>

#include "kor/enode.h"
#include "kor/field.h"
#include "kor/method.h"
#include "kor/table.h"
#include "kshared/base/arrays.h"

namespace kor {

// What every kind of formula keeps: its kind and its text; counting and `QueryInterface`.
class Method_Imp : public Unknown_Imp<I_Method> {
public:
    Method_Imp(EMethodKind kind, const UChar* text);

    const String& get_Text() const override { return mText; }
    void put_Text(const String& text) override { put_Text(text.c_str()); }
    EMethodKind get_Kind() const override { return mKind; }
    void put_Kind(EMethodKind kind) override { mKind = kind; }

    bool get_IsChanged() const override { return false; }
    bool RefersToField(const smart_ptr<I_Field>&) const override { return false; }
    void put_Field(const smart_ptr<I_Field>&) override {}
    void put_ValuesPresent(bool) override {}

    // Forgets the compiled form; the next use compiles the text again.
    virtual void DropCompiled() = 0;

    using I_Method::put_Text;

protected:
    ~Method_Imp() override = default;

    EMethodKind mKind;
    String mText;
};

// A formula in SQL: an expression over the fields of one table, compiled once into a tree
// that is evaluated record by record.
//
// The method is compiled, or it is not: a text that does not compile, or whose tree reads the
// method's own field (directly or through other formulas), leaves it without a tree, and every
// value it calculates is then NULL. Each use without a tree tries the text again; nothing
// raises, except that `put_Text` passes binding errors on and then changes nothing.
//
// The method borrows its table and its field: the table owns the field, the field's storage
// owns the method.
class Method_SQL final : public Method_Imp {
public:
    // Compiles nothing: `tree` (which may be null) is taken as the compiled form.
    Method_SQL(const smart_ptr<I_ENode>& tree, const UChar* text);

    // Compiles the text, keeping the old text and tree when binding throws. Then stores the
    // text as the field's method text in the schema, and builds the field's index again over
    // the new values.
    void put_Text(const UChar* text) override;
    bool get_IsValid() override;
    // Compiles against the table, dropping the tree first, so that a failure leaves the
    // method not compiled; without a table a given tree stays as it is.
    bool Compile() override;
    void CalculateValue(RecID record, const smart_ptr<I_Value>& value) override;
    bool get_IsChanged() const override;
    bool RefersToField(const smart_ptr<I_Field>& field) const override;
    void put_Field(const smart_ptr<I_Field>& field) override;
    void put_ValuesPresent(bool present) override;
    void DropCompiled() override { mTree = nullptr; }
    I_ENode* get_Expression() const override { return mTree.get(); }

    // A run of calculations made by the caller from the tree, for one search: each record's
    // result is what `CalculateValue` gives it. The method counts as calculating while the run
    // lasts, so that a formula that reaches itself reads NULL; the tree is null when every
    // value is NULL (no tree, or the method is calculating already).
    class Calculation {
    public:
        explicit Calculation(Method_SQL& method);
        ~Calculation();
        Calculation(const Calculation&) = delete;
        Calculation& operator=(const Calculation&) = delete;

        I_ENode* get_Tree() const noexcept { return mTree.get(); }

    private:
        Method_SQL& mMethod;
        smart_ptr<I_ENode> mTree;  // held, as `CalculateValue` holds it
    };

    // Compile, with every failure taken as "not compiled".
    void CompileQuietly() noexcept;
    void put_Table(I_Table* table) noexcept { mTable = table; }
    const smart_ptr<I_ENode>& get_Tree() const noexcept { return mTree; }

    using Method_Imp::put_Text;

private:
    ~Method_SQL() override = default;

    // The compiler's tree of `text`; null when it does not parse or the method has no table.
    // Without the SQL layer's compiler it throws `xFeatureError` 0x0A000.
    smart_ptr<I_ENode> ParseTree(const String& text);
    // The same, and null also when the tree reads the method's own field.
    smart_ptr<I_ENode> BuildTree(const String& text);
    // The tree the formula has, or would have now; null when there is none.
    smart_ptr<I_ENode> TreeForCheck();
    // Whether `tree` reads `target`, itself or through the formulas of the fields it reads.
    static bool Reaches(I_ENode& tree, const I_Field* target, std::vector<const Method_SQL*>& visited);
    void StoreTextInSchema();

    smart_ptr<I_ENode> mTree;
    I_Table* mTable = nullptr;    // borrowed
    I_FieldEx* mField = nullptr;  // borrowed
    bool mCalculating = false;    // a formula that reaches itself while it runs reads NULL
};

// A method for `table` over the SQL `text`, compiled at once with every failure swallowed: it
// is returned compiled or not.
smart_ptr<I_Method> MakeMethodSQL(const smart_ptr<I_Table>& table, const UChar* text);
smart_ptr<I_Method> CreateMethodSQL(const smart_ptr<I_Table>& table, const String& text);

// Binds the formula again, after a field it reads was replaced or its settings changed; a
// failure leaves it not compiled, yielding NULL until its text compiles.
void RecompileMethod(I_Method& method) noexcept;

// Compiles the formula of every calculated field of `table` that is not compiled yet, each
// failure swallowed. The table calls it after each new field, and a reader of the schema once
// all the table's fields exist, so that a formula naming a later column is bound before
// anything asks which fields it reads.
void CompileTableMethods(I_Table& table);
// The same over a table's own list of its calculated fields.
void CompileMethods(const ArrayOfSmartPtrs<I_FieldEx>& calculated);

}  // namespace kor
