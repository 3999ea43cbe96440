#pragma once

#include "kor/node.h"
#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

class I_Trigger;

// A named SQL query kept in a database's schema. The kernel keeps its text and caches the
// compiled form that the SQL layer supplies; a change of the text, or of a table the query
// reads, drops that form. INSTEAD OF triggers attach to a view, one for each event. Exported
// so that a host can derive its own views.
class KOR_API I_View : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 2254;

    // 0 until the view has a place in the schema.
    virtual u32 get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual const String& get_ViewText() const = 0;
    virtual void put_ViewText(const String& text) = 0;
    // The query expression of the definition, or null while the view is not compiled.
    virtual smart_ptr<I_Node> get_SqlObject() const = 0;
    virtual void put_SqlObject(const smart_ptr<I_Node>& query) = 0;
    // The column names the definition gives, or null when it names none.
    virtual smart_ptr<I_Node> get_ColumnList() const = 0;
    virtual void put_ColumnList(const smart_ptr<I_Node>& columns) = 0;

    // The INSTEAD OF trigger of one event (ETriggerEvent: 1, 2 or 4), or null.
    virtual smart_ptr<I_Trigger> get_InsteadOfTrigger(u32 event) const = 0;
    // Throws when the trigger cannot attach: not INSTEAD OF, or an event already served.
    virtual void CheckTrigger(const smart_ptr<I_Trigger>& trigger) = 0;
    virtual void AddTrigger(const smart_ptr<I_Trigger>& trigger) = 0;
    virtual void RemoveTrigger(const smart_ptr<I_Trigger>& trigger) = 0;
};

}  // namespace kor
