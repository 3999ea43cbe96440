/*
 * Turns the properties of a CHECK constraint into a condition tree and tests records against that
 * tree. The condition is read first, the fields are then collected from it, and their number
 * decides which class is made. Inserts, updates, Enforce and JudgeStoredRecord all end in Judge,
 * which returns quietly when the condition holds and throws when it does not. A condition given
 * only as text needs a compiler installed beforehand.
 */
#include "constraints/check_constraint.h"

#include <atomic>

#include "frame/error_codes.h"
#include "frame/expression_properties.h"
#include "kor/field.h"
#include "kshared/base/exception.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"

namespace kor {

namespace {

// From this length on a condition's text is stored as a text property.
constexpr i32 kLongConditionText = 504;

// Shared by the whole process. The atomic covers the pointer alone, not the lifetime of the
// compiler behind it.
std::atomic<I_ConditionCompiler*> gConditionCompiler{nullptr};

String NameOf(const smart_ptr<I_Table>& table) { return table ? table->get_Name() : String(); }

// The fields of `table` that `condition` reads, in the table's order; pseudo-fields left out.
smart_ptr<FieldList> FieldsRead(I_Table& table, I_ENode& condition) {
    smart_ptr<FieldList> fields = make_counted<FieldList>();
    for (u16 i = 1, n = table.get_FieldCount(); i <= n; ++i) {
        const smart_ptr<I_Field> field = table.get_Field(i);
        // A condition that reads nothing but such pseudo-fields yields an empty list, so its
        // constraint is treated as one without fields.
        if (!field || field->get_Type() == kTypeRecID || field->get_Type() == kTypeOID) continue;
        if (condition.RefersToField(field)) fields->AddItem(field);
    }
    return fields;
}

// A tree takes precedence over a text when both are given. `text` still receives the SQL then,
// because the tree is what gets judged and the text is what gets stored. It stays empty for a
// temporary constraint described by a tree alone.
smart_ptr<I_ENode> ReadCondition(I_Table& table, const I_PropertyContainer* properties, bool temporary,
                                 ECheckOrigin origin, String& text) {
    const smart_ptr<I_Property> tree =
        properties ? properties->get_Property(String(Prop_Check::kPropertyName)) : nullptr;
    const smart_ptr<I_Property> sql =
        properties ? properties->get_Property(String(Prop_CheckSql::kPropertyName)) : nullptr;
    if (!tree && !sql) throw xConstraintError(err::kConstraintPropertyMissing, Prop_Check::kPropertyName);
    if (sql) text = sql->get_String();
    // A stored table gets its constraints back from their stored texts; a condition without
    // one would stop guarding once the database is opened again.
    if (!temporary && text.isEmpty())
        throw xConstraintError(err::kConstraintPropertyMissing, Prop_CheckSql::kPropertyName);
    // Loaded once, so the null tests and the calls below all see the same pointer.
    I_ConditionCompiler* compiler = gConditionCompiler.load();
    if (tree) {
        smart_ptr<I_ENode> condition = dynamic_pointer_cast<I_ENode>(tree->get_I_Unknown());
        if (!condition)
            throw xConstraintError(err::kConstraintPropertyWrongType, Prop_Check::kPropertyName, "I_ENode_Ptr");
        if (compiler)
            if (smart_ptr<I_ENode> bound = compiler->BindCondition(table, condition)) condition = std::move(bound);
        return condition;
    }
    if (!compiler) throw xFeatureError(err::kFeatureNotSupported, "SQL condition compiler");
    smart_ptr<I_ENode> condition = compiler->CompileCondition(table, text);
    // A text that does not parse makes no constraint: one without a condition would pass
    // every record.
    if (!condition)
        throw xConstraintError(err::kConstraintPropertyWrongType, Prop_CheckSql::kPropertyName, "I_ENode_Ptr");
    if (origin == ECheckOrigin::kNew) compiler->RefuseForNewConstraint(condition);
    return condition;
}

}  // namespace

void InstallConditionCompiler(I_ConditionCompiler* compiler) noexcept { gConditionCompiler.store(compiler); }

I_ConditionCompiler* GetConditionCompiler() noexcept { return gConditionCompiler.load(); }

template <class Fields>
smart_ptr<I_Table> CheckConstraint<Fields>::get_Table() const {
    // Any field would serve, since all of them were collected from one table.
    const smart_ptr<I_Field> first = this->get_Field(1);
    return first ? first->get_Table() : nullptr;
}

template <class Fields>
void CheckConstraint<Fields>::Judge(RecID rec) {
    // At full width: a 64-bit result whose low word is 0 still holds.
    const i64 result = mCondition->get_LLong(rec);
    // IsNull takes no record: it speaks of the value just computed, so it must be asked after
    // get_LLong. A result of 1 returns here; a result of 0 throws, and so does a nonzero one
    // marked null.
    if (result != 0 && !mCondition->IsNull()) return;
    const smart_ptr<I_Table> table = this->get_FieldCount() > 0 ? get_Table() : mCondition->get_Table();
    throw xConstraintError(err::kCheckViolated, NameOf(table), this->get_Name());
}

template <class Fields>
void CheckConstraint<Fields>::Enforce() {
    // There is no field to lead to a table, so nothing is walked.
    if (this->get_FieldCount() == 0) return Judge(0);
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<BitSet> records = table ? table->SelectAllRecords() : nullptr;
    if (!records) return;
    // The first record that fails ends the walk.
    records->ForEach_1_Bit([this](RecID rec) { Judge(rec); });
}

template <class Fields>
void CheckConstraint<Fields>::StoreProperties() {
    Fields::StoreProperties();
    const smart_ptr<I_Schema> schema = this->get_Schema();
    if (!schema) return;
    const UChar* none = nullptr;
    // A text of 503 characters goes into the plain property, one of 504 into the text property.
    // The other slot is written with null each time, so the two never hold different texts for one
    // constraint.
    if (mText.length() < kLongConditionText) {
        schema->put_Property(this, schema_kind::kConstraintExpression, mText);
        schema->put_TextProperty(this, schema_kind::kConstraintExpression, none);
    } else {
        schema->put_TextProperty(this, schema_kind::kConstraintExpression, mText);
        schema->put_Property(this, schema_kind::kConstraintExpression, none);
    }
}

// The template's member bodies are visible only here, so other sources link against these two
// instantiations. A further base class needs its own line.
template class CheckConstraint<Constraint_Imp_1>;
template class CheckConstraint<Constraint_Imp_N>;

bool Constraint_Check_N::RefersToField(const smart_ptr<I_Field>& field) const {
    return get_FieldCount() == 0 ? field != nullptr : Constraint_Imp_N::RefersToField(field);
}

// An empty result does not prove another kind of constraint: a CHECK made from a tree alone may
// have no text either.
String CheckConditionText(const I_Constraint& constraint) {
    if (const auto* one = dynamic_cast<const Constraint_Check*>(&constraint)) return one->get_Text();
    if (const auto* several = dynamic_cast<const Constraint_Check_N*>(&constraint)) return several->get_Text();
    return String();
}

// False means only that this is no CHECK constraint; a record that fails is reported by the
// exception. Both classes are tried because the two instantiations of the template share no CHECK
// base.
bool JudgeStoredRecord(I_Constraint& constraint, RecID rec) {
    if (auto* one = dynamic_cast<Constraint_Check*>(&constraint)) {
        one->JudgeStored(rec);
        return true;
    }
    if (auto* several = dynamic_cast<Constraint_Check_N*>(&constraint)) {
        several->JudgeStored(rec);
        return true;
    }
    return false;
}

smart_ptr<I_Constraint> MakeCheckConstraint(I_Table& table, const String& name, EConstraintLevel level, bool temporary,
                                            const I_PropertyContainer* properties, ECheckOrigin origin) {
    String text;
    const smart_ptr<I_ENode> condition = ReadCondition(table, properties, temporary, origin, text);
    // Collected from the condition as bound, so the list matches the tree that will be judged.
    // Reading a and b gives two fields and the class for several; reading a twice still gives one,
    // as each table field is tested once.
    const smart_ptr<FieldList> fields = FieldsRead(table, *condition);
    if (fields->get_Count() == 1) {
        auto* field = dynamic_cast<I_FieldEx*>(fields->get_Item(1).get());
        return smart_ptr<I_Constraint>(new Constraint_Check(name, level, field, condition, text, temporary));
    }
    return smart_ptr<I_Constraint>(new Constraint_Check_N(name, level, fields, condition, text, temporary));
}

}  // namespace kor
