#pragma once

#include <string>

#include "expressions/fields/field_node.h"

namespace kor {

class Environment;
class I_Link;

// A column reference as the statement's text wrote it, before the statement's tables are
// known: a field leaf without a field, holding the names as UTF-8. Preparing it in the
// statement's environment answers the node that takes its place:
//
//   a, t.a, NEW.a   the typed leaf of the field
//   a->b, t.a->b    the pointed field b of the record that a points to
//   l               the link node of the link l of a FROM-list table
//   l->b            the pointed field b through the link l
//   anything else   the variable of that name
//
// The descriptor itself never changes. A position descriptor (an ORDER BY key written as a
// number) carries only its position and is read, not prepared.
class ENode_Field_Desc final : public ENode_Field {
public:
    struct Position {
        u32 value;
    };

    explicit ENode_Field_Desc(std::string fieldName);
    ENode_Field_Desc(std::string fieldName, ETriggerAlias alias);
    ENode_Field_Desc(std::string qualifier, std::string fieldName);
    // `a->b` and `t.a->b`; an empty qualifier is none.
    ENode_Field_Desc(std::string qualifier, std::string fieldName, std::string pointedName);
    explicit ENode_Field_Desc(Position position);

    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    // The typed leaf of the field of this name in `table`; 0x51500 when it has none.
    smart_ptr<ENode_Field> BindToTable(smart_ptr<I_Table> table) override;
    void Dump(I_OStream& stream) override;

    const std::string& get_QualifierText() const noexcept { return mQualifierText; }
    const std::string& get_FieldNameText() const noexcept { return mFieldNameText; }
    const std::string& get_PointedNameText() const noexcept { return mPointedNameText; }
    // The 1-based select-list position of an ORDER BY key; 0 for every other reference. The
    // query compilation also writes the position of a named key here.
    u32 get_ColumnPosition() const noexcept { return mColumnPosition; }
    void put_ColumnPosition(u32 position) noexcept { mColumnPosition = position; }

    static smart_ptr<ENode_Field_Desc> CastFrom(const smart_ptr<I_ENode>& node);

private:
    ~ENode_Field_Desc() override = default;

    struct FieldAt {
        smart_ptr<I_Field> field;
        u32 joinIndex = 0;
    };
    FieldAt FindFieldInFromList(const Environment& environment) const;
    smart_ptr<I_Link> FindLinkInFromList(const Environment& environment) const;
    FieldAt FindQualifiedField(const Environment& environment) const;

    std::string mQualifierText;
    std::string mFieldNameText;
    std::string mPointedNameText;
    u32 mColumnPosition = 0;
};

}  // namespace kor
