#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/props/named_properties.h"

namespace kor {

class I_ENode;
class I_Field;
class I_Property;
class I_Table;
class I_Value;

// The formula of a calculated field: an expression over the other fields of the same record,
// kept as text and worked out each time the field is read; nothing of it is stored in field
// files. The method borrows its table and field; the field owns the method. Exported so that
// a host can derive its own kinds of formula.
class KOR_API I_Method : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1351;

    virtual const String& get_Text() const = 0;
    // Replaces the text and compiles it again; the text of a field that has a schema is
    // stored as the field's method text.
    virtual void put_Text(const String& text) = 0;
    // The same with a zero-terminated text; null is the empty text.
    virtual void put_Text(const UChar* text) = 0;
    // Whether the text is compiled, compiling it first when it is not.
    virtual bool get_IsValid() = 0;

    virtual EMethodKind get_Kind() const = 0;
    virtual void put_Kind(EMethodKind kind) = 0;

    // Parses and binds the text to the method's table.
    virtual bool Compile() = 0;
    // Stores the formula's result for `record` into `value`; NULL when the formula does not
    // compile.
    virtual void CalculateValue(RecID record, const smart_ptr<I_Value>& value) = 0;
    // A field the formula reads holds a change not yet written.
    virtual bool get_IsChanged() const = 0;
    // The formula reads `field`. Never compiles: false while there is no compiled form.
    virtual bool RefersToField(const smart_ptr<I_Field>& field) const = 0;
    // The field whose values the method computes; borrowed.
    virtual void put_Field(const smart_ptr<I_Field>& field) = 0;
    // True while the formula reads, for every record, the values its fields held before the
    // current change (as an update's old index entries need); false reads them as they are.
    virtual void put_ValuesPresent(bool present) = 0;
    // The compiled expression of an SQL method, through which locks reach the records that it
    // reads in other tables; null while it is not compiled, and for other kinds of method.
    // Borrowed: the method keeps it.
    virtual I_ENode* get_Expression() const { return nullptr; }
};

// The method of a calculated field of `table`, from a method property: for an SQL text
// (`Prop_MethodSql`), a method compiled at once whose failures to compile are swallowed, so
// that it yields NULL until its text compiles; null for any other property.
KOR_API smart_ptr<I_Method> CreateMethod(const smart_ptr<I_Table>& table, const smart_ptr<const I_Property>& property);

}  // namespace kor
