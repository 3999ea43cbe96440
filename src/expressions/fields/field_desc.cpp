#include "expressions/fields/field_desc.h"

#include "expressions/environment/environment.h"
#include "expressions/fields/pointed_field.h"
#include "expressions/fields/trigger_aliases.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/functions/links/link_functions.h"
#include "expressions/variables/parameter_def.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/link.h"
#include "kor/trigger.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

// Names of tables and fields as the statement wrote them; table and field lookups compare
// without regard to case.
String NameOf(const std::string& text) { return StringFromUTF8(text); }

}  // namespace

ENode_Field_Desc::ENode_Field_Desc(std::string fieldName)
    : ENode_Field(nullptr, kAliasNone), mFieldNameText(std::move(fieldName)) {}

ENode_Field_Desc::ENode_Field_Desc(std::string fieldName, ETriggerAlias alias)
    : ENode_Field(nullptr, alias), mFieldNameText(std::move(fieldName)) {}

ENode_Field_Desc::ENode_Field_Desc(std::string qualifier, std::string fieldName)
    : ENode_Field_Desc(std::move(qualifier), std::move(fieldName), std::string()) {}

ENode_Field_Desc::ENode_Field_Desc(std::string qualifier, std::string fieldName, std::string pointedName)
    : ENode_Field(nullptr, StringFromUTF8(qualifier), kAliasNone),
      mQualifierText(std::move(qualifier)),
      mFieldNameText(std::move(fieldName)),
      mPointedNameText(std::move(pointedName)) {}

ENode_Field_Desc::ENode_Field_Desc(Position position)
    : ENode_Field(nullptr, kAliasNone), mColumnPosition(position.value) {}

ENode_Field_Desc::FieldAt ENode_Field_Desc::FindFieldInFromList(const Environment& environment) const {
    const String name = NameOf(mFieldNameText);
    if (get_TriggerAlias() != kAliasNone) {
        CheckTriggerReference(environment, get_TriggerAlias());
        const smart_ptr<I_TableEx> table = environment.trigger->get_Table();
        return {table ? table->get_Field(name) : nullptr, 0};
    }
    FieldAt found;
    const ArrayOfSmartPtrs<TableOrAlias>& tables = *environment.tables;
    for (u32 i = 1; i <= tables.get_Count(); ++i) {
        const smart_ptr<I_Table>& table = tables.get_Item(i)->table;
        if (!table) continue;
        smart_ptr<I_Field> field = table->get_Field(name);
        if (!field) continue;
        if (found.field) throw xFieldError(err::kFieldNameNotUnique, name);
        found = {std::move(field), i};
    }
    return found;
}

smart_ptr<I_Link> ENode_Field_Desc::FindLinkInFromList(const Environment& environment) const {
    const String name = NameOf(mFieldNameText);
    for (const smart_ptr<TableOrAlias>& entry : *environment.tables)
        if (entry->table)
            if (smart_ptr<I_Link> link = entry->table->get_Link(name)) return link;
    return nullptr;
}

ENode_Field_Desc::FieldAt ENode_Field_Desc::FindQualifiedField(const Environment& environment) const {
    const String qualifier = NameOf(mQualifierText);
    smart_ptr<I_Table> table;
    u32 joinIndex = 0;
    const ArrayOfSmartPtrs<TableOrAlias>& tables = *environment.tables;
    if (!tables.get_IsEmpty()) {
        const FoundTableRef found = FindTableRefByName(tables, qualifier);
        joinIndex = found.position;
        table = found.table;
    } else if (environment.database != nullptr) {
        table = environment.database->FindTable(qualifier);
    }
    if (!table) throw xTableError(err::kUnknownQualifier, qualifier);
    return {table->get_Field(NameOf(mFieldNameText)), joinIndex};
}

smart_ptr<I_ENode> ENode_Field_Desc::Prepare(Environment* environment) {
    if (environment == nullptr || !environment->tables)
        throw xFeatureError(err::kFeatureNotSupported, String("Column reference outside a statement"));
    FieldAt found;
    smart_ptr<I_Link> link;
    if (mQualifierText.empty()) {
        found = FindFieldInFromList(*environment);
        link = FindLinkInFromList(*environment);
        // An ObjectPtr field is the link of its own name: one object, no clash.
        if (found.field && link && query_interface<I_Link>(found.field).get() == link.get()) link = nullptr;
        if (found.field && link)
            throw xMethodError(err::kFieldOrLinkAmbiguous, NameOf(mFieldNameText), found.field->get_Table()->get_Name(),
                               link->get_Name());
    } else {
        found = FindQualifiedField(*environment);
    }

    if (found.field) {
        if (!mPointedNameText.empty()) {
            smart_ptr<ENode_Pointed_Field> pointed = ResolvePointed(found.field, mPointedNameText, get_TriggerAlias());
            pointed->put_JoinIndex(found.joinIndex);
            return pointed;
        }
        smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(found.field, get_TriggerAlias());
        leaf->put_JoinIndex(found.joinIndex);
        leaf->put_Qualifier(get_Qualifier());
        return leaf;
    }
    if (link) {
        if (!mPointedNameText.empty()) return MakePointedNode(link, mPointedNameText, get_TriggerAlias());
        return make_counted<ENode_Link>(link);
    }
    if (smart_ptr<I_ENode> variable = FindVariable(environment, NameOf(mFieldNameText))) return variable;
    throw xDBError(err::kNameNotFound, NameOf(mFieldNameText));
}

smart_ptr<ENode_Field> ENode_Field_Desc::BindToTable(smart_ptr<I_Table> table) {
    const String name = NameOf(mFieldNameText);
    smart_ptr<I_Field> field = table ? table->get_Field(name) : nullptr;
    if (!field) throw xDBError(err::kNameNotFound, name);
    smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(field, get_TriggerAlias());
    leaf->put_Qualifier(get_Qualifier());
    return leaf;
}

void ENode_Field_Desc::Dump(I_OStream& stream) {
    if (mFieldNameText.empty()) {
        DumpNumberLine(stream, static_cast<i32>(mColumnPosition));
    } else {
        std::string line;
        if (!mQualifierText.empty()) line += mQualifierText + ".";
        line += mFieldNameText;
        if (!mPointedNameText.empty()) line += "->" + mPointedNameText;
        DumpStringLine(stream, String(line.c_str()));
    }
    if (get_TriggerAlias() == kAliasNew) DumpLine(stream, "TriggerReferencing - NEW");
    if (get_TriggerAlias() == kAliasOld) DumpLine(stream, "TriggerReferencing - OLD");
}

smart_ptr<ENode_Field_Desc> ENode_Field_Desc::CastFrom(const smart_ptr<I_ENode>& node) {
    return smart_ptr<ENode_Field_Desc>(dynamic_cast<ENode_Field_Desc*>(node.get()));
}

}  // namespace kor
