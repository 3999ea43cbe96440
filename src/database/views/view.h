#pragma once

#include "database/views/sql_text_object.h"
#include "kor/trigger.h"
#include "kor/view.h"

namespace kor {

class ViewParts : public SqlTextObjectOf<I_View> {
public:
    const String& get_ViewText() const override { return mText; }
    // Drops the compiled query and the column list; the next use compiles the new text.
    void put_ViewText(const String& text) override;
    smart_ptr<I_Node> get_ColumnList() const override { return mColumns; }
    void put_ColumnList(const smart_ptr<I_Node>& columns) override { mColumns = columns; }

    smart_ptr<I_Trigger> get_InsteadOfTrigger(u32 event) const override;
    void CheckTrigger(const smart_ptr<I_Trigger>& trigger) override;
    void AddTrigger(const smart_ptr<I_Trigger>& trigger) override { SetInsteadOfTrigger(trigger.get(), true); }
    void RemoveTrigger(const smart_ptr<I_Trigger>& trigger) override { SetInsteadOfTrigger(trigger.get(), false); }

    // The triggers belong to the database, which lets go of them too.
    void DetachFromDatabase() override;

protected:
    ViewParts(I_DatabaseEx* database, u32 id, const String& name, const String& text, const smart_ptr<I_Node>& columns,
              const smart_ptr<I_Node>& query);
    ~ViewParts() override = default;

private:
    // Fills, or with `on` false empties, the slot of each event of the trigger.
    void SetInsteadOfTrigger(I_Trigger* trigger, bool on);

    smart_ptr<I_Node> mColumns;
    // The INSTEAD OF trigger of insert, update and delete, borrowed: the database keeps them.
    I_Trigger* mTriggers[3] = {};
};

// A named query of a database, kept as the text of its definition. The SQL layer hands over
// the definition's query expression and column names when it compiles the text, and attaches
// the INSTEAD OF triggers through which rows are written to the view.
class View final : public Unknown_Over<ViewParts, I_Goods, I_Consumer, I_SchemaStorable, I_ForeignPlugin, I_View> {
public:
    // A view read back from the schema: the rest comes when it loads.
    View(const smart_ptr<I_DatabaseEx>& database, const String& name);
    // A new definition; the column list and the query may be null.
    View(I_DatabaseEx* database, u32 id, const String& name, const String& text, const smart_ptr<I_Node>& columns,
         const smart_ptr<I_Node>& query);

private:
    ~View() override = default;
};

}  // namespace kor
