#pragma once

#include <string>

#include "expressions/name_lists.h"
#include "kshared/base/smart_ptr.h"

namespace kor::ksql {

// The plain name lists of statements. They differ only in their class, which tells the
// statement what the names are, and in the title they dump under.
template <class Kind>
class NameListOf final : public Name_List {
public:
    void DumpTitle(I_OStream& stream) override { DumpLine(stream, Kind::kTitle); }
};

namespace name_kinds {
struct Column {
    static constexpr const char* kTitle = "FieldName_List";
};
struct Table {
    static constexpr const char* kTitle = "TableName_List";
};
struct Variable {
    static constexpr const char* kTitle = "VariableName_List";
};
struct View {
    static constexpr const char* kTitle = "ViewName_List";
};
struct Property {
    static constexpr const char* kTitle = "Property_List";
};
}  // namespace name_kinds

using ColumnName_List = NameListOf<name_kinds::Column>;
using TableName_List = NameListOf<name_kinds::Table>;
using VariableName_List = NameListOf<name_kinds::Variable>;
using ViewName_List = NameListOf<name_kinds::View>;
using PropertyName_List = NameListOf<name_kinds::Property>;

// Appends a token's UTF-8 text to `list` as one name.
template <class List>
void AddName(const smart_ptr<List>& list, const std::string& utf8) {
    AddTokenTextToList(*list, utf8.c_str());
}

}  // namespace kor::ksql
