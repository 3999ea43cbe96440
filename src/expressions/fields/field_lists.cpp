#include "expressions/fields/field_lists.h"

#include "expressions/fields/field_desc.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

template <class Item>
void StoreFieldNode(const smart_ptr<ENode_Field>& leaf, u32 position, ArrayOfSmartPtrs<Item>& input,
                    ArrayOfSmartPtrs<I_Field>* output) {
    const smart_ptr<I_Field> field = leaf->get_Field();
    if (output != nullptr) {
        if (output->FindIndex(field) != 0) throw xInterruptError(err::kFieldNamedTwice, leaf->get_FieldName());
        output->AddItem(field);
    }
    input.put_Item(position, leaf);
}

smart_ptr<ArrayOfSmartPtrs<I_Field>> MakeOutput(u32 room, bool collect) {
    return collect ? smart_ptr<ArrayOfSmartPtrs<I_Field>>(new ArrayOfSmartPtrs<I_Field>(room)) : nullptr;
}

}  // namespace

smart_ptr<ArrayOfSmartPtrs<I_Field>> FieldsOfNames(smart_ptr<ArrayOfSmartPtrs<ENode_Field>> names,
                                                   smart_ptr<I_Table> table, bool collect) {
    smart_ptr<ArrayOfSmartPtrs<I_Field>> output = MakeOutput(names ? names->get_Count() : 0, collect);
    if (!names) return output;
    for (u32 i = 1; i <= names->get_Count(); ++i)
        if (const smart_ptr<ENode_Field> leaf = names->get_Item(i)->BindToTable(table))
            StoreFieldNode(leaf, i, *names, output.get());
    return output;
}

smart_ptr<ArrayOfSmartPtrs<I_Field>> FieldsOfExpressions(smart_ptr<ArrayOfSmartPtrs<I_ENode>> expressions,
                                                         Environment* environment, bool collect) {
    smart_ptr<ArrayOfSmartPtrs<I_Field>> output = MakeOutput(expressions ? expressions->get_Count() : 0, collect);
    if (!expressions) return output;
    for (u32 i = 1; i <= expressions->get_Count(); ++i) {
        const smart_ptr<I_ENode> prepared = expressions->get_Item(i)->Prepare(environment);
        if (!prepared) continue;
        // A pointed field, a link or a variable names no column of the statement's table.
        const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(prepared);
        if (!leaf || !leaf->get_Field()) {
            const smart_ptr<ENode_Field_Desc> written = ENode_Field_Desc::CastFrom(expressions->get_Item(i));
            throw xFieldError(err::kFieldNotFound, written ? StringFromUTF8(written->get_FieldNameText()) : String());
        }
        StoreFieldNode(leaf, i, *expressions, output.get());
    }
    return output;
}

}  // namespace kor
