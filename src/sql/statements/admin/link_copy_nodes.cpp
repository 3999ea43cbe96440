/*
 * Runs the COPY LINKS statements and CONVERT RDBLINK. `Check` turns names or column expressions
 * into links and fields, stores them in the node and tests that they fit together; `Execute` then
 * works from those stored objects without looking anything up again, so it must follow a `Check`
 * on the same node. The record work itself is done by the link conversion functions and by the
 * ObjectPtr field. `Dump` prints the names or columns and needs no database.
 */
#include "sql/statements/admin/link_copy_nodes.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/link.h"
#include "links/conversion/link_conversion.h"
#include "sql/core/sql_environment.h"

namespace kor::ksql {

namespace {

// Gives a clear error in place of a null dereference when a statement is run without a current
// database.
I_DatabaseEx& DatabaseOf(const SqlEnvironment* env) {
    if (env == nullptr || env->database == nullptr)
        throw xInternalError(kor::err::kNullArgument, "A statement needs its database");
    return *env->database;
}

// Never returns null: an unknown name raises an error that carries it.
smart_ptr<I_Link> LinkNamed(SqlEnvironment* env, const String& name) {
    smart_ptr<I_Link> link = DatabaseOf(env).get_Link(name);
    if (!link) throw xLinkError(kor::err::kLinkNotFound, name);
    return link;
}

// Given the link that `Check` stores last. Since `LinkNamed` throws when it finds nothing, a last
// link that is set means the earlier ones were found too.
void CheckResolved(const smart_ptr<I_Link>& link) {
    if (!link) throw xInternalError(kor::err::kNullArgument, "COPY LINKS runs only once checked");
}

// Takes pointers so that the strings are not copied into the list; they need to live only for the
// duration of the call.
void DumpNames(I_OStream& stream, const char* label, std::initializer_list<const String*> names) {
    DumpLine(stream, label);
    DumpIndentGuard indent(stream);
    for (const String* name : names) DumpStringLine(stream, *name);
}

// The field a column reference resolves to in the environment.
smart_ptr<I_Field> FieldOf(SqlEnvironment* env, smart_ptr<I_ENode>& column) {
    if (!column) throw xInternalError(kor::err::kNullArgument, "CONVERT RDBLINK needs three columns");
    // Preparing may give back another node in place of the column. It is stored through the
    // reference into the node's own member, so a later `Dump` prints the prepared form. A null
    // result keeps the column as it was.
    if (smart_ptr<I_ENode> prepared = column->Prepare(env)) column = std::move(prepared);
    smart_ptr<I_Field> field = column->get_Field();
    if (!field) throw xFieldError(kor::err::kFieldNotFound, "CONVERT RDBLINK");
    return field;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// COPY LINKS

Node_Convert_Link::Node_Convert_Link(const std::string& source, const std::string& target)
    : mSourceName(StringFromUTF8(source)), mTargetName(StringFromUTF8(target)) {}

void Node_Convert_Link::Check(SqlEnvironment* env) {
    mSource = LinkNamed(env, mSourceName);
    mTarget = LinkNamed(env, mTargetName);
    // Both links must be known before they can be compared, so an unknown name is reported ahead
    // of a mismatch.
    CheckLinkConversion(mSource, mTarget);
}

void Node_Convert_Link::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {
    CheckResolved(mTarget);
    // The target's kind alone picks the copy routine; the source's kind matters just for the
    // refusal below.
    switch (mTarget->get_LinkType()) {
        case kLinkObjectPtr:
            ConvertObjectPtrLink(mSource, mTarget);
            break;
        case kLinkOnValues:
            // Stops a copy between two links on values before `ConvertValuesLink` is reached.
            if (mSource->get_LinkType() == kLinkOnValues) ThrowConvertRdbToRdb(mSource, mTarget);
            ConvertValuesLink(mSource, mTarget);
            break;
        case kLinkBinary:
            ConvertBinaryLink(mSource, mTarget);
            break;
    }
}

void Node_Convert_Link::Dump(I_OStream& stream) {
    DumpNames(stream, "Node_Convert_Link", {&mSourceName, &mTargetName});
}

Node_Concat_Links::Node_Concat_Links(const std::string& first, const std::string& second, const std::string& target)
    : mNames{StringFromUTF8(first), StringFromUTF8(second), StringFromUTF8(target)} {}

void Node_Concat_Links::Check(SqlEnvironment* env) {
    // Places 0 and 1 hold the two sources and 2 the target, the same order as in `mNames`.
    for (int i = 0; i < 3; ++i) mLinks[i] = LinkNamed(env, mNames[i]);
    CheckLinksConcat(mLinks[0], mLinks[1], mLinks[2]);
}

void Node_Concat_Links::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {
    CheckResolved(mLinks[2]);
    ConcatLinks(mLinks[0], mLinks[1], mLinks[2]);
}

void Node_Concat_Links::Dump(I_OStream& stream) {
    DumpNames(stream, "Node_Concat_Links", {&mNames[0], &mNames[1], &mNames[2]});
}

Node_Split_Link::Node_Split_Link(const std::string& source, const std::string& first, const std::string& second)
    : mNames{StringFromUTF8(source), StringFromUTF8(first), StringFromUTF8(second)} {}

void Node_Split_Link::Check(SqlEnvironment* env) {
    // Unlike in the concatenation, place 0 holds the single source, and 1 and 2 are the two
    // targets.
    for (int i = 0; i < 3; ++i) mLinks[i] = LinkNamed(env, mNames[i]);
    CheckLinkSplit(mLinks[0], mLinks[1], mLinks[2]);
}

void Node_Split_Link::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {
    CheckResolved(mLinks[2]);
    SplitLink(mLinks[0], mLinks[1], mLinks[2]);
}

void Node_Split_Link::Dump(I_OStream& stream) {
    DumpNames(stream, "Node_Split_Link", {&mNames[0], &mNames[1], &mNames[2]});
}

smart_ptr<I_SqlNode> CreateCopyLinks(const std::string& from1, const std::string& from2, const std::string& to1,
                                     const std::string& to2) {
    if (from2.empty() && to2.empty()) return smart_ptr<I_SqlNode>(new Node_Convert_Link(from1, to1));
    if (from2.empty()) return smart_ptr<I_SqlNode>(new Node_Split_Link(from1, to1, to2));
    if (to2.empty()) return smart_ptr<I_SqlNode>(new Node_Concat_Links(from1, from2, to1));
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CONVERT RDBLINK

Node_Convert_RDBLink::Node_Convert_RDBLink(smart_ptr<I_ENode> pointer, smart_ptr<I_ENode> key,
                                           smart_ptr<I_ENode> target)
    : mKeyColumn(std::move(key)), mPointerColumn(std::move(pointer)), mTargetColumn(std::move(target)) {}

// For orders.customer_id = customers.id INTO orders.customer, the pointer is orders.customer_id,
// the key customers.id and the target orders.customer. The target must lie in orders, like the
// pointer, and must point to customers, where the key lies.
void Node_Convert_RDBLink::Check(SqlEnvironment* env) {
    mKey = FieldOf(env, mKeyColumn);
    mPointer = FieldOf(env, mPointerColumn);
    const smart_ptr<I_Field> target = FieldOf(env, mTargetColumn);
    // Narrows the field to its ObjectPtr interface; null means a field of another type, and the
    // error names that type.
    mTarget = query_interface<I_FldObjectPtr>(target);
    if (!mTarget) throw xFieldError(kor::err::kFieldTypeRefused, target->get_Name(), target->get_TypeString("en_US"));
    const smart_ptr<I_Table> pointsTo = mTarget->get_Target();
    // Tables are compared by object identity, not by name.
    if (target->get_Table().get() != mPointer->get_Table().get() || pointsTo.get() != mKey->get_Table().get())
        throw xLinkError(kor::err::kLinkTablesMismatch, target->get_Name(), mKey->get_Name());
}

void Node_Convert_RDBLink::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    // `mTarget` is set after the key and the pointer, so finding it set means that those two were
    // resolved as well.
    if (!mTarget) throw xInternalError(kor::err::kNullArgument, "CONVERT RDBLINK runs only once checked");
    mTarget->FillFromKeys(mKey, mPointer);
    // Reached only when the fill has returned; if it throws, the environment's flags stay as they
    // were.
    env->changeFlags |= kQueryChangedSchema;
}

void Node_Convert_RDBLink::Dump(I_OStream& stream) {
    DumpLine(stream, "Convert_RDBLink");
    DumpIndentGuard indent(stream);
    // Prints the key first, then the pointer and the target, which differs from the constructor's
    // order of pointer, key, target.
    for (const smart_ptr<I_ENode>* column : {&mKeyColumn, &mPointerColumn, &mTargetColumn})
        DumpNodeAndRelease(stream, query_interface<I_Node>(*column));
}

}  // namespace kor::ksql
