#pragma once

#include <string>

#include "expressions/name_lists.h"
#include "kshared/base/smart_ptr.h"
#include "sql/expressions/literals.h"

namespace kor::ksql {

// The plain name lists of statements. They differ only in their class, which tells the
// statement what the names are, and in the title they dump under.
template <NodeWord kTitle>
class NameListOf final : public Name_List {
public:
    void DumpTitle(I_OStream& stream) override { DumpLine(stream, kTitle.value); }
};

using ColumnName_List = NameListOf<"FieldName_List">;
using TableName_List = NameListOf<"TableName_List">;
using VariableName_List = NameListOf<"VariableName_List">;
using ViewName_List = NameListOf<"ViewName_List">;
using PropertyName_List = NameListOf<"Property_List">;

// Appends a token's UTF-8 text to `list` as one name.
template <class List>
void AddName(const smart_ptr<List>& list, const std::string& utf8) {
    AddTokenTextToList(*list, utf8.c_str());
}

}  // namespace kor::ksql
