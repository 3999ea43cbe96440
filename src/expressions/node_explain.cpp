/*
 * Builds and dumps the tree of timed records that explains a query. A step gets its record from
 * its parent's AddChild, fills the members itself, and a dump of the root then walks the children
 * in the order they were appended.
 */
#include "expressions/node_explain.h"

#include <chrono>

#include "kshared/io/stream.h"

namespace kor {

u32 GetTickCount() noexcept {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<u32>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

smart_ptr<Node_Explain> Node_Explain::AddChild() {
    smart_ptr<Node_Explain> child(new Node_Explain());
    // The list gets its own reference, so the record outlives the caller's pointer.
    AppendChild(child);
    return child;
}

void Node_Explain::AppendChild(smart_ptr<Node_Explain> child) {
    // The array is made with the first child, so a leaf record carries none.
    if (!mChildren)
        mChildren = smart_ptr<ArrayOfSmartPtrs<Node_Explain>>(new ArrayOfSmartPtrs<Node_Explain>(kFirstRoom));
    mChildren->AddItem(std::move(child));
}

void Node_Explain::Dump(I_OStream& stream) {
    DumpIndentation(stream);
    if (!what.isEmpty()) {
        stream.WriteText("FOR ");
        stream.WriteText(what.c_str(), what.length());
        stream.WriteChar(' ');
    }
    if (!name.isEmpty()) {
        stream.WriteChar('[');
        stream.WriteText(name.c_str(), name.length());
        stream.WriteText("] ");
    }
    if (!action.isEmpty()) {
        stream.WriteText(" DO ");
        stream.WriteText(action.c_str(), action.length());
        stream.WriteText(" : ");
    }
    stream.WriteText("TIME = ");
    // Unsigned subtraction stays right across a wrap of the clock: a start of 4294967290 and an
    // end of 10 give 16 milliseconds.
    stream.WriteUNumber(static_cast<u32>(endTicks - startTicks));
    stream.WriteText(" : ");
    if (rowsKnown) {
        stream.WriteText("ROWS = ");
        stream.WriteUNumber(rows);
    }
    stream.WriteChar('\n');
    if (!mChildren) return;
    DumpIndentGuard level(stream);
    for (const smart_ptr<Node_Explain>& child : *mChildren) child->Dump(stream);
}

}  // namespace kor
