/*
 * Walks an expression tree and swaps field leaves for new leaves over another table's fields.
 * `RebindFieldRefs` recurses and writes each replacement into the parent, `MakeFieldNodeForTable`
 * builds it, and `FindMatchingField` decides the match; a null from it leaves the old leaf in
 * place.
 */
#include "search/predicates/field_rebinding.h"

#include "expressions/fields/field_node.h"
#include "expressions/fields/typed_field_nodes.h"
#include "fields/field_imp.h"
#include "search/predicates/enode_pred.h"

namespace kor {

smart_ptr<I_Field> FindMatchingField(smart_ptr<I_Table> table, smart_ptr<I_ENode> node) {
    auto* leaf = dynamic_cast<ENode_Field*>(node.get());
    if (!table || leaf == nullptr) return nullptr;
    const u32 joinIndex = leaf->get_JoinIndex();
    if (joinIndex == 0) return nullptr;
    const smart_ptr<I_FieldEx> source = query_interface<I_FieldEx>(leaf->get_Field());
    if (!source) return nullptr;
    const u16 count = table->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> candidate = table->get_Field(i);
        const smart_ptr<I_FieldEx> candidateEx = query_interface<I_FieldEx>(candidate);
        // Storage alone may not decide: when one table stands twice in the FROM list, the join
        // index tells its two uses apart.
        if (candidateEx && candidateEx->get_JoinColumnIndex() == joinIndex &&
            FieldsShareStorage(candidateEx.get(), source.get()))
            return candidate;
    }
    return nullptr;
}

smart_ptr<I_ENode> MakeFieldNodeForTable(smart_ptr<I_Table> table, smart_ptr<I_ENode> node) {
    const smart_ptr<I_Field> match = FindMatchingField(std::move(table), std::move(node));
    if (!match) return nullptr;
    return MakeTypedFieldNode(match, kAliasNone);
}

void RebindFieldRefs(smart_ptr<I_Table> table, smart_ptr<I_ENode> node, smart_ptr<I_ENode> parent, u32 position) {
    if (!node) return;
    if (dynamic_cast<ENode_Field*>(node.get()) != nullptr) {
        if (!parent) return;
        if (smart_ptr<I_ENode> replacement = MakeFieldNodeForTable(table, node))
            parent->put_Argument(position, std::move(replacement));
        return;
    }
    if (auto* primary = dynamic_cast<ENode_Pred_Primary*>(node.get())) primary->RebindHeldFieldRefs(table);
    const u32 count = node->get_ChildCount();
    // The child's index doubles as its `put_Argument` position: a matching leaf at i = 2 is
    // replaced as operand 2 of `node`.
    for (u32 i = 1; i <= count; ++i) RebindFieldRefs(table, node->get_Child(i), node, i);
}

}  // namespace kor
