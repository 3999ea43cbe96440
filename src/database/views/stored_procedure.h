#pragma once

#include "database/views/sql_text_object.h"
#include "kor/stored_procedure.h"

namespace kor {

class StoredProcedureParts : public SqlTextObjectOf<I_StoredProcedure> {
public:
    const String& get_ProcText() const override { return mText; }
    // Drops the compiled procedure; the next call compiles the new text.
    void put_ProcText(const String& text) override { ChangeText(text); }

protected:
    using SqlTextObjectOf::SqlTextObjectOf;
    ~StoredProcedureParts() override = default;
};

// A named procedure of a database, kept as the text of its definition; the SQL layer compiles
// the text and caches the result here.
class StoredProcedure final : public Unknown_Over<StoredProcedureParts, I_Goods, I_Consumer, I_SchemaStorable,
                                                  I_ForeignPlugin, I_StoredProcedure> {
public:
    // A procedure read back from the schema: the rest comes when it loads.
    StoredProcedure(const smart_ptr<I_DatabaseEx>& database, const String& name);
    // A new definition; the compiled procedure may be null.
    StoredProcedure(I_DatabaseEx* database, u32 id, const String& name, const String& text,
                    const smart_ptr<I_Node>& procedure);

private:
    ~StoredProcedure() override = default;
};

}  // namespace kor
