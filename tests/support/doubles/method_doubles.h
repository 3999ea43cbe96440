#pragma once

// Formulas of calculated fields for tests. `MethodDouble` is an SQL method that is always
// compiled, reads no field and computes NULL; a double overrides what its test needs.
// `ExpressionMethod` reaches the records of another table through `SameRecordsElsewhere`, an
// expression that locks and unlocks the same RecIDs in its source table, with that table's own
// calculated sources, as the spread of record locks does.

#include "expressions/enode_base.h"
#include "kor/method.h"
#include "kor/table.h"

namespace kor::test {

class MethodDouble : public Unknown_Imp<I_Method> {
public:
    explicit MethodDouble(const char* text) : mText(text) {}

    const String& get_Text() const override { return mText; }
    void put_Text(const String&) override {}
    void put_Text(const UChar*) override {}
    bool get_IsValid() override { return true; }
    EMethodKind get_Kind() const override { return kMethodSql; }
    void put_Kind(EMethodKind) override {}
    bool Compile() override { return true; }
    void CalculateValue(RecID, const smart_ptr<I_Value>& value) override { value->put_IsNull(true); }
    bool get_IsChanged() const override { return false; }
    bool RefersToField(const smart_ptr<I_Field>&) const override { return false; }
    void put_Field(const smart_ptr<I_Field>&) override {}
    void put_ValuesPresent(bool) override {}

private:
    String mText;
};

class SameRecordsElsewhere final : public ENode {
public:
    // Borrows the source table.
    explicit SameRecordsElsewhere(I_Table* source) : ENode(kNodeField), mSource(source) {}
    LockResult LockLinkedRecords(smart_ptr<Set> records, LockMode mode, u16 owner) override {
        return mSource->LockRecords(records, mode, owner, true);
    }
    bool UnlockLinkedRecords(smart_ptr<Set> records, u16 owner) override {
        return mSource->UnlockRecords(records, owner, true);
    }

private:
    I_Table* mSource;
};

class ExpressionMethod final : public MethodDouble {
public:
    explicit ExpressionMethod(smart_ptr<I_ENode> expression)
        : MethodDouble("elsewhere"), mExpression(std::move(expression)) {}
    I_ENode* get_Expression() const override { return mExpression.get(); }

private:
    smart_ptr<I_ENode> mExpression;
};

}  // namespace kor::test
