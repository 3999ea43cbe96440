#include "sql/statements/links/link_definition_nodes.h"

#include "expressions/fields/field_desc.h"
#include "frame/names/name_checks.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/io/stream.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/property_container.h"
#include "links/conversion/link_conversion.h"
#include "sql/core/sql_environment.h"

namespace kor::ksql {

namespace {

// One record for 1; many for 0 and for every count above 1.
ELinkCardinality CardinalityOf(u16 written) { return written == 1 ? kOneRecord : kManyRecords; }

void DumpNames(I_OStream& stream, const char* label, const std::array<String, 3>& names, u32 count) {
    DumpLine(stream, label);
    DumpIndentGuard indent(stream);
    for (u32 i = 0; i < count; ++i) DumpStringLine(stream, names[i]);
}

// The field a column reference written as table.column names; the table is one of the
// database's, as the statement has no FROM list.
smart_ptr<I_Field> QualifiedField(const SqlEnvironment& env, const smart_ptr<I_ENode>& column) {
    const smart_ptr<ENode_Field_Desc> desc = ENode_Field_Desc::CastFrom(column);
    if (!desc) throw xDBError(0x51500, "?");
    const String fieldName = StringFromUTF8(desc->get_FieldNameText());
    if (desc->get_QualifierText().empty()) throw xDBError(0x51500, fieldName);
    const smart_ptr<I_Table> table = env.database->FindTable(StringFromUTF8(desc->get_QualifierText()));
    if (!table) throw xTableError(0x70503, StringFromUTF8(desc->get_QualifierText()));
    smart_ptr<I_Field> field = table->get_Field(fieldName);
    if (!field) throw xDBError(0x51500, fieldName);
    return field;
}

}  // namespace

// ---------------------------------------------------------------- CREATE BINARY LINK

Node_CreateBinaryLink::Node_CreateBinaryLink(std::string name, bool orReplace, bool ifNotExists, std::string first,
                                             std::string second, u16 firstCardinality, u16 secondCardinality,
                                             EOnDeletion onDelete, std::string owner)
    : mName(StringFromUTF8(std::move(name))),
      mFirst(StringFromUTF8(std::move(first))),
      mSecond(StringFromUTF8(std::move(second))),
      mFirstCardinality(firstCardinality),
      mSecondCardinality(secondCardinality),
      mOnDelete(onDelete),
      mOwner(StringFromUTF8(std::move(owner))),
      mOrReplace(orReplace),
      mIfNotExists(ifNotExists) {}

void Node_CreateBinaryLink::Check(SqlEnvironment* env) {
    I_DatabaseEx& database = *env->database;
    const String* leftName = &mFirst;
    const String* rightName = &mSecond;
    if (!mOwner.isEmpty()) {
        const smart_ptr<I_Table> owner = database.FindTable(mOwner);
        const smart_ptr<I_Table> first = database.FindTable(mFirst);
        const smart_ptr<I_Table> second = database.FindTable(mSecond);
        if (!owner) throw xTableError(0x70503, mOwner);
        if (owner.get() == first.get())
            rightName = &mSecond;
        else if (owner.get() == second.get())
            rightName = &mFirst;
        else
            throw xTableError(0x70502, mOwner);
        leftName = &mOwner;
    }
    mLeft = database.FindTable(*leftName);
    if (!mLeft) throw xTableError(0x70503, *leftName);
    mRight = database.FindTable(*rightName);
    if (!mRight) throw xTableError(0x70503, *rightName);
    const bool takesOver = (mOrReplace || mIfNotExists) && database.get_Link(mName);
    if (!takesOver) CheckLinkNameIsUnique(database, mName);
}

// What may exist is looked up again in each run: the statement may run from a cached plan
// after the link came or went.
void Node_CreateBinaryLink::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    I_DatabaseEx& database = *env->database;
    const smart_ptr<I_Link> existing = (mOrReplace || mIfNotExists) ? database.get_Link(mName) : nullptr;
    if (existing && mIfNotExists) return;
    if (!existing) CheckLinkNameIsUnique(database, mName);
    const smart_ptr<PropertyContainer> rules = Create_Binary_Link_Properties(
        smart_ptr<I_Unknown>(mLeft.get()), smart_ptr<I_Unknown>(mRight.get()), CardinalityOf(mFirstCardinality),
        CardinalityOf(mSecondCardinality), mOnDelete, kStorageDefault);
    if (existing) database.DropLink(existing);
    database.CreateLink(mName, kLinkBinary, smart_ptr<I_PropertyContainer>(rules.get()), false, true);
    env->changeFlags |= kQueryChangedSchema;
}

void Node_CreateBinaryLink::Dump(I_OStream& stream) {
    DumpLine(stream, "Create_Link");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
    DumpLine(stream, "on tables");
    DumpIndentGuard deeper(stream);
    DumpNumberLine(stream, mOrReplace);
    DumpNumberLine(stream, mIfNotExists);
    DumpStringLine(stream, mFirst);
    DumpStringLine(stream, mSecond);
    DumpNameValueLine(stream, mFirstCardinality, String("LinkType for 1 link"));
    DumpNameValueLine(stream, mSecondCardinality, String("LinkType for 2 link"));
    DumpNameValueLine(stream, static_cast<i32>(mOnDelete), String("Ref action"));
    DumpStringLine(stream, mOwner);
}

// ---------------------------------------------------------------- DROP LINK

Node_DropLink::Node_DropLink(std::string name) : mName(StringFromUTF8(std::move(name))) {}

void Node_DropLink::Check(SqlEnvironment* env) {
    mLink = env->database->get_Link(mName);
    if (!mLink) throw xLinkError(0x81502, mName);
}

void Node_DropLink::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    // A run from a cached plan finds the link of the name anew; a link dropped since is gone.
    const smart_ptr<I_Link> link = env->database->get_Link(mName);
    if (!link) throw xLinkError(0x81502, mName);
    env->database->DropLink(link);
    env->changeFlags |= kQueryChangedSchema;
}

void Node_DropLink::Dump(I_OStream& stream) {
    DumpLine(stream, "Drop_Link");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
}

// ---------------------------------------------------------------- COPY LINKS

void Node_CopyLinks::ResolveLinks(SqlEnvironment& env) {
    for (u32 i = 0; i < mCount; ++i) {
        mLinks[i] = env.database->get_Link(mNames[i]);
        if (!mLinks[i]) throw xLinkError(0x81502, mNames[i]);
    }
}

Node_Convert_Link::Node_Convert_Link(const std::string& source, const std::string& target)
    : Node_CopyLinks(source, target) {
    mCount = 2;
}

void Node_Convert_Link::Check(SqlEnvironment* env) {
    ResolveLinks(*env);
    CheckLinkConversion(mLinks[0], mLinks[1]);
}

void Node_Convert_Link::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {
    const smart_ptr<I_Link>& source = mLinks[0];
    const smart_ptr<I_Link>& target = mLinks[1];
    switch (target->get_LinkType()) {
        case kLinkObjectPtr:
            ConvertObjectPtrLink(source, target);
            break;
        case kLinkOnValues:
            if (source->get_LinkType() == kLinkOnValues) ThrowConvertRdbToRdb(source, target);
            if (source->get_LinkType() == kLinkObjectPtr || source->get_LinkType() == kLinkBinary)
                ConvertValuesLink(source, target);
            break;
        case kLinkBinary:
            ConvertBinaryLink(source, target);
            break;
    }
}

void Node_Convert_Link::Dump(I_OStream& stream) { DumpNames(stream, "Node_Convert_Link", mNames, mCount); }

Node_Concat_Links::Node_Concat_Links(const std::string& first, const std::string& second, const std::string& target)
    : Node_CopyLinks(first, second, target) {
    mCount = 3;
}

void Node_Concat_Links::Check(SqlEnvironment* env) {
    ResolveLinks(*env);
    CheckLinksConcat(mLinks[0], mLinks[1], mLinks[2]);
}

void Node_Concat_Links::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {
    ConcatLinks(mLinks[0], mLinks[1], mLinks[2]);
}

void Node_Concat_Links::Dump(I_OStream& stream) { DumpNames(stream, "Node_Concat_Links", mNames, mCount); }

Node_Split_Link::Node_Split_Link(const std::string& source, const std::string& first, const std::string& second)
    : Node_CopyLinks(source, first, second) {
    mCount = 3;
}

void Node_Split_Link::Check(SqlEnvironment* env) {
    ResolveLinks(*env);
    CheckLinkSplit(mLinks[0], mLinks[1], mLinks[2]);
}

void Node_Split_Link::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) { SplitLink(mLinks[0], mLinks[1], mLinks[2]); }

void Node_Split_Link::Dump(I_OStream& stream) { DumpNames(stream, "Node_Split_Link", mNames, mCount); }

// ---------------------------------------------------------------- CONVERT RDBLINK

Node_Convert_RDBLink::Node_Convert_RDBLink(smart_ptr<I_ENode> keyColumn, smart_ptr<I_ENode> pointerColumn,
                                           smart_ptr<I_ENode> targetColumn)
    : mKeyColumn(std::move(keyColumn)),
      mPointerColumn(std::move(pointerColumn)),
      mTargetColumn(std::move(targetColumn)) {}

void Node_Convert_RDBLink::Check(SqlEnvironment* env) {
    mKeyField = QualifiedField(*env, mKeyColumn);
    mPointerField = QualifiedField(*env, mPointerColumn);
    const smart_ptr<I_Field> target = QualifiedField(*env, mTargetColumn);
    mTargetField = query_interface<I_FldObjectPtr>(target.get());
    if (!mTargetField) throw xFieldError(0x8050A, target->get_Name(), String(target->get_Value()->get_TypeString()));
    // The references are written into the pointer column's records and name the key column's.
    const bool inPointerTable = target->get_Table().get() == mPointerField->get_Table().get();
    const bool toKeyTable = mTargetField->get_Target().get() == mKeyField->get_Table().get();
    if (!inPointerTable || !toKeyTable)
        throw xLinkError(0x81528, mPointerField->get_Table()->get_Name(), mKeyField->get_Table()->get_Name());
}

void Node_Convert_RDBLink::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    mTargetField->FillFromKeys(mKeyField, mPointerField);
    env->changeFlags |= kQueryChangedSchema;
}

void Node_Convert_RDBLink::Dump(I_OStream& stream) {
    DumpLine(stream, "Convert_RDBLink");
    DumpIndentGuard indent(stream);
    for (const smart_ptr<I_ENode>* column : {&mKeyColumn, &mPointerColumn, &mTargetColumn})
        if (*column) DumpNodeAndRelease(stream, query_interface<I_Node>(column->get()));
}

// ---------------------------------------------------------------- factories

smart_ptr<I_SqlNode> CreateBinaryLinkNode(const std::string& name, bool orReplace, bool ifNotExists,
                                          const std::string& first, const std::string& second, u16 firstCardinality,
                                          u16 secondCardinality, u32 onDelete, const std::string& owner) {
    return smart_ptr<I_SqlNode>(new Node_CreateBinaryLink(name, orReplace, ifNotExists, first, second, firstCardinality,
                                                          secondCardinality, static_cast<EOnDeletion>(onDelete),
                                                          owner));
}

u16 LinkCardinalityOf(const std::string& digits) {
    u32 value = 0;
    for (const char digit : digits) {
        value = value * 10 + static_cast<u32>(digit - '0');
        if (value >= 0xFFFF) return 0xFFFF;
    }
    return static_cast<u16>(value);
}

smart_ptr<I_SqlNode> CreateDropLink(const std::string& name) { return smart_ptr<I_SqlNode>(new Node_DropLink(name)); }

smart_ptr<I_SqlNode> CreateConvertLink(const std::string& source, const std::string& target) {
    return smart_ptr<I_SqlNode>(new Node_Convert_Link(source, target));
}

smart_ptr<I_SqlNode> CreateConcatLinks(const std::string& first, const std::string& second, const std::string& third) {
    return smart_ptr<I_SqlNode>(new Node_Concat_Links(first, second, third));
}

smart_ptr<I_SqlNode> CreateSplitLink(const std::string& first, const std::string& second, const std::string& third) {
    return smart_ptr<I_SqlNode>(new Node_Split_Link(first, second, third));
}

smart_ptr<I_SqlNode> CreateCopyLinks(const std::string& first, const std::string& second, const std::string& third,
                                     const std::string& fourth) {
    if (!second.empty() && !fourth.empty()) throw xFeatureError(0x0A000, "COPY LINKS from two links to two links");
    if (!second.empty()) return CreateConcatLinks(first, second, third);
    if (!fourth.empty()) return CreateSplitLink(first, third, fourth);
    return CreateConvertLink(first, third);
}

smart_ptr<I_SqlNode> CreateConvertRDBLink(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second,
                                          smart_ptr<I_ENode> target) {
    return smart_ptr<I_SqlNode>(new Node_Convert_RDBLink(std::move(second), std::move(first), std::move(target)));
}

}  // namespace kor::ksql
