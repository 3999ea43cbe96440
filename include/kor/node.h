#pragma once

#include "kshared/base/smart_ptr.h"

namespace kor {

class I_OStream;

// A node of any tree the engine builds: expressions, plans, SQL statements, EXPLAIN records.
// What every node shares is that it can write itself and its subtree as indented text, for
// diagnosis and for EXPLAIN.
class I_Node : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1451;

    // Writes the node's lines and then its children one indentation level deeper. The stream
    // is borrowed for the call.
    virtual void Dump(I_OStream& stream) = 0;
};

}  // namespace kor
