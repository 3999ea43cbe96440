#include "fields/calculated/method_sql.h"

#include <algorithm>

#include "fields/calculated/formula_compiler.h"
#include "fields/field_imp.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"

namespace kor {

namespace {

// Raises a flag for as long as it lives.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) noexcept : mFlag(flag) { mFlag = true; }
    ~FlagGuard() { mFlag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& mFlag;
};

}  // namespace

Method_Imp::Method_Imp(EMethodKind kind, const UChar* text)
    : mKind(kind), mText(text != nullptr ? String(text) : String()) {}

Method_SQL::Method_SQL(const smart_ptr<I_ENode>& tree, const UChar* text) : Method_Imp(kMethodSql, text), mTree(tree) {}

// ---- compiling

smart_ptr<I_ENode> Method_SQL::ParseTree(const String& text) {
    if (mTable == nullptr) return nullptr;
    I_FormulaCompiler* compiler = GetFormulaCompiler();
    if (compiler == nullptr) throw xFeatureError(err::kFeatureNotSupported, String("SQL formula compiler"));
    return compiler->CompileFormula(*mTable, text);
}

smart_ptr<I_ENode> Method_SQL::BuildTree(const String& text) {
    smart_ptr<I_ENode> tree = ParseTree(text);
    if (!tree || mField == nullptr) return tree;
    std::vector<const Method_SQL*> visited{this};
    if (Reaches(*tree, mField, visited)) return nullptr;
    return tree;
}

smart_ptr<I_ENode> Method_SQL::TreeForCheck() {
    if (mTree) return mTree;
    try {
        // Unchecked: the walk that asks for it guards against loops itself.
        return ParseTree(mText);
    } catch (...) {
        return nullptr;  // a formula that does not compile reads no field
    }
}

bool Method_SQL::Reaches(I_ENode& tree, const I_Field* target, std::vector<const Method_SQL*>& visited) {
    const smart_ptr<ArrayOfSmartPtrs<I_Field>> fields = new ArrayOfSmartPtrs<I_Field>;
    tree.CollectFields(fields);
    for (const smart_ptr<I_Field>& field : *fields) {
        if (!field) continue;
        if (field.get() == target) return true;
        if (!field->get_IsMethod()) continue;
        auto* fieldEx = static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID));
        auto* formula = fieldEx != nullptr ? dynamic_cast<Method_SQL*>(fieldEx->get_Method().get()) : nullptr;
        if (formula == nullptr || std::find(visited.begin(), visited.end(), formula) != visited.end()) continue;
        visited.push_back(formula);
        const smart_ptr<I_ENode> next = formula->TreeForCheck();
        if (next && Reaches(*next, target, visited)) return true;
    }
    return false;
}

bool Method_SQL::Compile() {
    if (mTable == nullptr) return true;
    // The old tree goes first: it may hold fields that are gone, and a failure must leave the
    // formula not compiled rather than bound to them.
    mTree = nullptr;
    mTree = BuildTree(mText);
    return true;
}

void Method_SQL::CompileQuietly() noexcept {
    try {
        Compile();
    } catch (...) {
        // Every failure to compile means the same: the formula stays without a tree.
        mTree = nullptr;
    }
}

void Method_SQL::put_Text(const UChar* text) {
    const String fresh = text != nullptr ? String(text) : String();
    // A binding error leaves here with the old text and tree in place.
    smart_ptr<I_ENode> tree = mTable != nullptr ? BuildTree(fresh) : nullptr;
    mText = fresh;
    mTree = std::move(tree);
    StoreTextInSchema();
    if (mField != nullptr && mField->get_Indexed()) mField->Reindex();
}

void Method_SQL::StoreTextInSchema() {
    if (auto* field = dynamic_cast<Field_Imp*>(mField)) field->StoreMethodText(mText);
}

// ---- using the tree

bool Method_SQL::get_IsValid() {
    if (!mTree) CompileQuietly();
    return bool(mTree);
}

void Method_SQL::CalculateValue(RecID record, const smart_ptr<I_Value>& value) {
    if (!value) return;
    if (!mTree) CompileQuietly();
    if (!mTree || mCalculating) {
        value->put_IsNull(true);
        return;
    }
    FlagGuard running(mCalculating);
    // The tree is held for the calculation, which may compile the formula anew.
    const smart_ptr<I_ENode> tree = mTree;
    // The field meets its result as a write of it does: a number beyond its type's range, a
    // text that spells no number for a number, a text longer than its room are refused rather
    // than cut or read as 0. A fraction is cut toward zero, as CAST cuts it.
    WriteResultInRange(*value, *tree, record, EFraction::kCut);
}

Method_SQL::Calculation::Calculation(Method_SQL& method) : mMethod(method) {
    if (!method.mTree) method.CompileQuietly();
    if (!method.mTree || method.mCalculating) return;
    mTree = method.mTree;
    method.mCalculating = true;
}

Method_SQL::Calculation::~Calculation() {
    if (mTree) mMethod.mCalculating = false;
}

bool Method_SQL::get_IsChanged() const { return mTree && mTree->IsModified(); }

bool Method_SQL::RefersToField(const smart_ptr<I_Field>& field) const { return mTree && mTree->RefersToField(field); }

void Method_SQL::put_Field(const smart_ptr<I_Field>& field) {
    mField = field ? static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID)) : nullptr;
    // A tree compiled before the method knew its field may read that field.
    std::vector<const Method_SQL*> visited{this};
    if (mTree && mField != nullptr && Reaches(*mTree, mField, visited)) mTree = nullptr;
}

void Method_SQL::put_ValuesPresent(bool present) {
    if (!mTree) CompileQuietly();
    if (mTree) mTree->put_ValuesPresent(present);
}

// ---- factories

smart_ptr<I_Method> MakeMethodSQL(const smart_ptr<I_Table>& table, const UChar* text) {
    smart_ptr<Method_SQL> method = new Method_SQL(nullptr, text);
    method->put_Table(table.get());
    method->CompileQuietly();
    return method;
}

smart_ptr<I_Method> CreateMethodSQL(const smart_ptr<I_Table>& table, const String& text) {
    return MakeMethodSQL(table, text.c_str());
}

smart_ptr<I_Method> CreateMethod(const smart_ptr<I_Table>& table, const smart_ptr<const I_Property>& property) {
    const auto* method = dynamic_cast<const Prop_Method*>(property.get());
    if (method == nullptr || method->get_MethodKind() != kMethodSql) return nullptr;
    return CreateMethodSQL(table, method->get_String());
}

void RecompileMethod(I_Method& method) noexcept {
    try {
        method.Compile();
    } catch (...) {
        // Not compiled: every use tries the text again.
    }
}

namespace {

void CompileMethodOf(I_FieldEx& field) {
    if (const smart_ptr<I_Method> method = field.get_Method()) method->get_IsValid();
}

}  // namespace

void CompileTableMethods(I_Table& table) {
    for (u16 i = 1, n = table.get_FieldCount(); i <= n; ++i) {
        const smart_ptr<I_Field> field = table.get_Field(i);
        if (!field || !field->get_IsMethod()) continue;
        if (auto* fieldEx = static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID))) CompileMethodOf(*fieldEx);
    }
}

void CompileMethods(const ArrayOfSmartPtrs<I_FieldEx>& calculated) {
    for (const smart_ptr<I_FieldEx>& field : calculated)
        if (field) CompileMethodOf(*field);
}

}  // namespace kor
