#pragma once

#include <array>

#include "kor/schema.h"
#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/io/storage.h"
#include "kshared/props/link_rules.h"

namespace kor {

class ArraySet;
class BitSet;
class I_DatabaseEx;
class I_Field;
class I_ForeignPlugin;
class I_IndexIterator;
class I_OStream;
class I_Table;
class Set;

// The kind of a link, as `get_LinkType` answers and the schema stores it.
enum ELinkType : u32 {
    kLinkObjectPtr = 0,  // the link an ObjectPtr field is
    kLinkBinary = 2,     // pairs of RecIDs kept by the link itself
    kLinkOnValues = 3,   // a foreign key: pointer values equal key values
};

// The two tables of a two-table link.
enum ELinkSide : u32 {
    kLeftSide = 1,
    kRightSide = 2,
};

// How many records of one side a record of the other side may have.
enum ELinkCardinality : u16 {
    kManyRecords = 0,
    kOneRecord = 1,
};

// How two tables stand to a two-table link.
enum ELinkDirection : u32 {
    kLeftToRight = 1,  // the first table is the left one, the second the right one
    kRightToLeft = 2,
    kRecursive = 4,  // the link joins one table to itself, and the second table is that one
    kNotBetween = 5,
};

// The rows of the item-kind table that a link's schema item keeps. Numbers are stored as
// unsigned 32-bit values; tables are named by their IDs.
namespace schema_kind {
inline constexpr SchemaKind kLinkName = 85;
inline constexpr SchemaKind kLinkID = 86;
inline constexpr SchemaKind kLinkType = 87;
inline constexpr SchemaKind kLinkLeftField = 88;
inline constexpr SchemaKind kLinkRightField = 89;
inline constexpr SchemaKind kLinkLeftTable = 90;
inline constexpr SchemaKind kLinkRightTable = 91;
inline constexpr SchemaKind kLinkLeftType = 92;
inline constexpr SchemaKind kLinkRightType = 93;
inline constexpr SchemaKind kLinkStorageType = 94;
inline constexpr SchemaKind kLinkOwner = 95;  // a table ID, 0 for none
inline constexpr SchemaKind kLinkDeletionControl = 96;
inline constexpr SchemaKind kLinkUpdateControl = 97;
}  // namespace schema_kind

// The two records of one linked pair: the left table's first.
using RecIDPair = std::array<RecID, 2>;

// A relation between the records of tables, kept by the database as a schema object. Tables
// are compared by identity. The link borrows its database and tables.
//
// The recursion flag of the searches matters only for a link of a table to itself: false
// follows the link from left to right, true from right to left.
class I_Link : public virtual I_Storage {
public:
    static constexpr InterfaceID kIID = 1001;

    virtual u16 get_TableCount() const = 0;
    // Named apart from a field's ID, which is narrower, since the ObjectPtr field is both.
    virtual u32 get_LinkID() const = 0;
    // True when the link joins these two tables, in either order.
    virtual bool IsBetween(const smart_ptr<I_Table>& a, const smart_ptr<I_Table>& b) const = 0;
    // Null once the link has left its database.
    virtual smart_ptr<I_DatabaseEx> get_Database() const = 0;
    virtual bool get_StorableFlag() const = 0;
    // A temporary link is never written to the schema.
    virtual bool get_IsTemporary() const = 0;
    virtual ELinkType get_LinkType() const = 0;
    virtual const String& get_Name() const = 0;
    // A name that differs only in letter case changes nothing.
    virtual void put_Name(const String& name) = 0;
    virtual EOnDeletion get_OnDelete() const = 0;
    virtual void put_OnDelete(EOnDeletion rule) = 0;
    virtual EOnUpdate get_OnUpdate() const = 0;
    virtual void put_OnUpdate(EOnUpdate rule) = 0;
    // Null for a side the link does not have.
    virtual smart_ptr<I_Table> get_Table(ELinkSide side) const = 0;
    // The table whose side the deletion and update rules protect. Named apart from the owner
    // of a schema object, since the ObjectPtr field is a link and a schema object at once.
    virtual smart_ptr<I_Table> get_LinkOwner() const = 0;
    virtual void put_LinkOwner(const smart_ptr<I_Table>& owner) = 0;

    // The records of `second` linked to record `rec` of `first`.
    virtual u32 CountLinked(RecID rec, const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                            bool fromRight) = 0;
    // Null when none is linked.
    virtual smart_ptr<ArraySet> FindLinked(RecID rec, const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                                           bool fromRight) = 0;
    // The records of `second` linked to `rec` and to no other record of `first`.
    virtual smart_ptr<ArraySet> FindExclusivelyLinked(RecID rec, const smart_ptr<I_Table>& first,
                                                      const smart_ptr<I_Table>& second, bool fromRight) = 0;
    // The records of `second` that have a partner in `first`, or null.
    virtual smart_ptr<BitSet> FindAllLinked(const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                                            bool fromRight) = 0;
    // The records of `second` linked to any record of `records` of `first`, or null.
    virtual smart_ptr<BitSet> FindLinkedForSet(const smart_ptr<Set>& records, const smart_ptr<I_Table>& first,
                                               const smart_ptr<I_Table>& second, bool fromRight) = 0;

    virtual bool IsLinked(const RecIDPair& pair) = 0;
    virtual void LinkRecords(const RecIDPair& pair) = 0;
    // Removes every pair of record `rec` of `table`.
    virtual void UnlinkRecords(RecID rec, const smart_ptr<I_Table>& table) = 0;
    virtual void UnlinkRecordPair(const RecIDPair& pair) = 0;

    // The rule hooks the tables call around their record writes; a refusal is false, which
    // the table turns into an error naming the link. `whileDeleting` is true when the table
    // is deleting `rec` at the moment. A rule that cascades keeps `rec` marked as a record
    // being deleted while it runs, so that a cascade that comes round to it again, through a
    // cycle of links or a record linked to itself, leaves it alone.
    virtual void DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool whileDeleting) = 0;
    // Every record of `table` goes; `keepPointers` leaves pointer values as they are.
    virtual void DeleteAllLinkedRecords(const smart_ptr<I_Table>& table, bool keepPointers) = 0;
    // `asked` is true when the caller has already asked `IsUpdateAllowedFor`.
    virtual void UpdateLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool asked) = 0;
    // `rec` 0 stands for a record being added.
    virtual bool IsUpdateAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) = 0;
    virtual bool IsDeletionAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) = 0;

    // Flushes the link, and first both tables when asked.
    virtual void FlushWithTables(bool withTables) = 0;
    // Steps of the database's two storage-maintenance passes.
    virtual void MaintainA() = 0;
    virtual void MaintainB() = 0;
    virtual bool Diagnose(I_OStream* stream, u32 verbosity) = 0;
    virtual void Refresh() = 0;
    // Borrowed.
    virtual I_ForeignPlugin* get_ForeignPlugin() = 0;
    // The bytes the link's own files take.
    virtual u64 get_StorageSize() const = 0;
    // The link's schema item.
    virtual void StoreProperties() = 0;
    virtual void LoadProperties() = 0;
};

// A link between exactly two tables.
class I_Link2 : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1002;

    virtual ELinkCardinality get_LeftType() const = 0;
    virtual ELinkCardinality get_RightType() const = 0;
    virtual void LinkRecords(RecID left, RecID right) = 0;
    virtual void UnlinkRecordPair(RecID left, RecID right) = 0;

    // "From left": the right records of a left record; "to left": the same seen from the
    // left table.
    virtual u32 CountLinkedFromLeft(RecID left) = 0;
    virtual u32 CountLinkedFromRight(RecID right) = 0;
    virtual smart_ptr<ArraySet> FindLinkedFromLeft(RecID left) = 0;
    virtual smart_ptr<ArraySet> FindLinkedFromRight(RecID right) = 0;
    // The right records that have a left partner.
    virtual smart_ptr<BitSet> FindAllLinkedFromLeft() = 0;
    // The left records that have a right partner.
    virtual smart_ptr<BitSet> FindAllLinkedFromRight() = 0;
    virtual u32 CountLinkedToLeft(RecID right) = 0;
    virtual u32 CountLinkedToRight(RecID left) = 0;
    virtual smart_ptr<ArraySet> FindLinkedToRight(RecID left) = 0;
    virtual smart_ptr<ArraySet> FindLinkedToLeft(RecID right) = 0;
    virtual smart_ptr<BitSet> FindAllLinkedToRight() = 0;
    virtual smart_ptr<BitSet> FindAllLinkedToLeft() = 0;

    virtual ELinkDirection GetDirection(const smart_ptr<I_Table>& a, const smart_ptr<I_Table>& b) const = 0;
    // The other table of the link, or null when `table` is neither.
    virtual smart_ptr<I_Table> GetOtherTable(const smart_ptr<I_Table>& table) const = 0;

    // Takes the pairs of another link, or of two links chained through a middle table.
    virtual void ConvertFromLinkPair(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b) = 0;
    virtual void ConvertFromLink(const smart_ptr<I_Link>& link) = 0;
    // Spreads this link's pairs over two links through a middle table.
    virtual void SplitToLinkPair(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b) = 0;

    // An iterator over the link's records on the side of `table`, in key order; null when
    // the link has none to offer, and then joins walk it record by record.
    virtual smart_ptr<I_IndexIterator> CreateIterator(const smart_ptr<I_Table>& table) = 0;
};

// A link on the values of key and pointer fields: pair i of key field and pointer field,
// counted from 1. The key table is the left one and owns the link.
class I_LinkOnValues : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1008;

    virtual u16 get_FieldCount() const = 0;
    virtual smart_ptr<I_Field> get_KeyField(u16 index) const = 0;
    virtual smart_ptr<I_Field> get_PtrField(u16 index) const = 0;
};

}  // namespace kor
