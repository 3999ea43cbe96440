#pragma once

#include "expressions/node.h"

namespace kor {

// The names a statement node keeps: columns, tables, variables, views, properties. Each
// list dumps its title and then its names one level deeper.
class Name_List : public Node {
public:
    void AddName(const String& name) override { mNames.AddItem(name); }
    void Dump(I_OStream& stream) override;
    virtual void DumpTitle(I_OStream& stream) = 0;

    const Array<String>& get_Names() const noexcept { return mNames; }

private:
    Array<String> mNames;
};

// Names beside the error codes of a handler.
class ErrorCodeName_List final : public Name_List {
public:
    void AddCode(u32 code) { mCodes.AddItem(code); }
    const Array<u32>& get_Codes() const noexcept { return mCodes; }
    void DumpTitle(I_OStream& stream) override;

private:
    Array<u32> mCodes;
};

// The columns of an index definition, each with the prefix length it indexes.
class IndexColumn_List final : public Node {
public:
    static constexpr u32 kInitialRoom = 3;

    IndexColumn_List() : mNames(kInitialRoom), mLengths(kInitialRoom) {}

    // The place, from 0, of the column just added.
    u32 AddColumn(const String& name, u32 length);
    void Dump(I_OStream& stream) override;

    const Array<String>& get_Names() const noexcept { return mNames; }
    const Array<u32>& get_Lengths() const noexcept { return mLengths; }

private:
    Array<String> mNames;
    Array<u32> mLengths;
};

}  // namespace kor
