// The set-up steps of `Field_Imp` that make a field calculated: a formula from the creation
// properties, or the storage and formula of a field that it mirrors.

#include "expressions/fields/typed_field_nodes.h"
#include "fields/calculated/method_sql.h"
#include "fields/field_imp.h"
#include "fields/fld_storage.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/expression_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"

namespace kor {

namespace {

using Prop_JoinColumnIndex = NamedLong<"JOIN_COLUMN_INDEX", u32>;

}  // namespace

void Field_Imp::ApplyProperties(const smart_ptr<I_PropertyContainer>& properties) {
    if (!properties || properties->get_IsEmpty()) return;
    if (smart_ptr<I_Property> column = properties->get_Property(String(Prop_JoinColumnIndex::kPropertyName)))
        mJoinColumnIndex = u32(column->get_Long());

    // The method stays null when neither property is there or the text property is no SQL formula,
    // and the field is then left as it was. A text that merely fails to compile still gives a
    // method, whose values are NULL.
    smart_ptr<I_Method> method;
    // A ready tree wins over a text.
    if (smart_ptr<I_Property> tree = properties->get_Property(String(Prop_MethodTree::kPropertyName))) {
        method = new Method_SQL(query_interface<I_ENode>(tree->get_I_Unknown()), nullptr);
    } else if (smart_ptr<I_Property> text = properties->get_Property(String(Prop_MethodSql::kPropertyName))) {
        method = CreateMethod(get_Table(), smart_ptr<const I_Property>(text.get()));
    }
    if (!method) return;
    FldStorage* storage = get_FldStorage();
    if (storage == nullptr)
        throw xInternalError(err::kInvalidParameter, "A calculated field without its storage", mName);
    // The method was made without knowing its field, so the check for a formula that reads itself
    // happens here: put_Field drops such a tree before the storage receives the method.
    method->put_Field(smart_ptr<I_Field>(static_cast<I_FieldEx*>(this)));
    storage->put_Method(method);
}

void Field_Imp::InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) {
    if (!source) throw xInternalError(err::kInvalidParameter, "Field_Imp::InitFromField() without a source");
    put_Table(table);
    CreateValueLike(source, table);
    // From here on both fields see one set of flags, files and formula.
    mStorage = source->get_Storage();
    const VALUE_TYPE sourceType = source->get_Type();
    if (get_IsMethod() && (sourceType == kTypeRecID || sourceType == kTypeOID)) {
        const bool isRecID = sourceType == kTypeRecID;
        const String name(isRecID ? "RecID" : "OID");
        const smart_ptr<I_Table> sourceTable = source->get_Table();
        const smart_ptr<I_Field> pseudo = sourceTable ? sourceTable->get_Field(name) : nullptr;
        if (!pseudo) throw xInternalError(err::kInvalidParameter, "The mirrored table has no field", name);
        smart_ptr<I_ENode> leaf;
        if (isRecID) {
            leaf = new ENode_TypeField<u32>(pseudo, kAliasNone);
            // The storage is shared, so the source field sees this flag and the method put below
            // as well.
            mStorage->SetFlags(kFieldRecIDMirror);
        } else {
            leaf = new ENode_TypeField<i64>(pseudo, kAliasNone);
        }
        // The leaf reads the record number or OID of the source table directly, as u32 or i64. The
        // name serves as the formula's text, and the method is bound to the source's table, so a
        // later compile looks the name up there and not in the mirroring table.
        smart_ptr<Method_SQL> method = new Method_SQL(leaf, name.c_str());
        method->put_Table(sourceTable.get());
        if (FldStorage* storage = get_FldStorage()) storage->put_Method(method);
    }
    CreateStorageMaster();
    mJoinColumnIndex = source->get_JoinColumnIndex();
    mIsMirror = true;
}

void Field_Imp::StoreMethodText(const String& text) {
    // Method_SQL::put_Text gets here after it has taken the new text. When the schema cannot be
    // written, the change stays in memory only.
    if (get_CanWriteSchema()) WriteSchemaTextByLength(*get_Schema(), field_property::kMethodText, text);
}

}  // namespace kor
