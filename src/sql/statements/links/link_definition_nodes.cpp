#include "sql/statements/links/link_definition_nodes.h"

#include <string>

#include "expressions/node.h"
#include "frame/error_codes.h"
#include "frame/names/name_checks.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/io/stream.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/property_container.h"
#include "sql/core/named_tables.h"
#include "sql/core/sql_environment.h"

namespace kor::ksql {

namespace {

// One record for 1; many for 0 and for every count above 1.
ELinkCardinality CardinalityOf(u16 written) { return written == 1 ? kOneRecord : kManyRecords; }

smart_ptr<I_TableEx> LinkedTable(const I_DatabaseEx& database, const String& name) {
    return FindStoredTable(database, name, "a link on %s, which is a view; a link joins the tables a view reads");
}

std::string Quoted(const String& name) { return "\"" + name.toUTF8() + "\""; }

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
    // A record of a many-to-many link has many partners that each have other partners, so
    // CASCADE has no one record to delete with it. Refused here, before OR REPLACE drops the
    // link of the name.
    if (mOnDelete == kOnDeletionCascade && CardinalityOf(mFirstCardinality) == kManyRecords &&
        CardinalityOf(mSecondCardinality) == kManyRecords)
        throw xFeatureError(err::kFeatureNotSupported,
                            "ON DELETE CASCADE on a MANY TO MANY link; a ONE TO MANY or MANY TO ONE link takes it, "
                            "a MANY TO MANY link RESTRICT or SET NULL");
    I_DatabaseEx& database = *env->database;
    const String* leftName = &mFirst;
    const String* rightName = &mSecond;
    if (!mOwner.isEmpty()) {
        const smart_ptr<I_TableEx> owner = LinkedTable(database, mOwner);
        const smart_ptr<I_TableEx> first = LinkedTable(database, mFirst);
        const smart_ptr<I_TableEx> second = LinkedTable(database, mSecond);
        if (owner != first && owner != second)
            throw xLinkError(kor::err::kLinkOwnerMismatch, mOwner, mName,
                             StringFromUTF8(" The link joins " + Quoted(mFirst) + " and " + Quoted(mSecond) +
                                            ": OWNER names one of them."));
        mOwnerIsSecond = owner != first;
        rightName = mOwnerIsSecond ? &mFirst : &mSecond;
        leftName = &mOwner;
    }
    mLeft = LinkedTable(database, *leftName);
    mRight = LinkedTable(database, *rightName);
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
    // Each cardinality stays with the table it was written beside, whichever side OWNER puts
    // that table on.
    const u16 leftCardinality = mOwnerIsSecond ? mSecondCardinality : mFirstCardinality;
    const u16 rightCardinality = mOwnerIsSecond ? mFirstCardinality : mSecondCardinality;
    const smart_ptr<PropertyContainer> rules = Create_Binary_Link_Properties(
        smart_ptr<I_Unknown>(mLeft.get()), smart_ptr<I_Unknown>(mRight.get()), CardinalityOf(leftCardinality),
        CardinalityOf(rightCardinality), mOnDelete, kStorageDefault);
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
    // The column of a pointer outlives its link, and its table goes on asking it about its
    // writes, as after a reopen: the link's pairs are its values, and no pair may name a record
    // that is not there.
    if (link->get_LinkType() == kLinkObjectPtr)
        if (const smart_ptr<I_TableEx> owner = query_interface<I_TableEx>(link->get_Table(kRightSide)))
            owner->AddLink(link);
    env->changeFlags |= kQueryChangedSchema;
}

void Node_DropLink::Dump(I_OStream& stream) {
    DumpLine(stream, "Drop_Link");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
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

}  // namespace kor::ksql
