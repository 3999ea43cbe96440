#pragma once

#include <vector>

#include "links/values/link_on_values.h"

namespace kor {

// The link on several pairs of fields: a foreign key over several columns. Its pointer side
// always counts as many, it offers no side iterator, and it answers `I_Link`,
// `I_LinkOnValues` and `I_ForeignPlugin` only.
//
// Its schema item holds, besides the base properties, the two tables' IDs and each side's
// field IDs in pair order, as decimal numbers joined by commas:
//
//   LeftTable 1   RightTable 2   LeftField "3,4"   RightField "2,5"
class Link_On_Values_N final : public LinkObject<Link_On_Values_Base, I_Link, I_LinkOnValues, I_ForeignPlugin> {
public:
    // With `registerWithTables` the link enters its tables' lists once it is whole.
    Link_On_Values_N(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name, const FieldList& keys,
                     const FieldList& ptrs, EOnDeletion onDelete, EOnUpdate onUpdate, bool registerWithTables,
                     bool temporary);

    ELinkCardinality get_RightType() const override { return kManyRecords; }
    void StoreProperties() override;
    // The base properties must match, and the stored field lists must name this link's
    // fields in pair order (`xLinkError` 0x81503).
    void LoadProperties() override;

private:
    ~Link_On_Values_N() override = default;
};

// The field IDs of a comma-joined list, in order; a list that is not one gives no IDs.
std::vector<u16> ParseFieldIDList(const String& text);

}  // namespace kor
