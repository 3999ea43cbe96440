#pragma once

#include "kshared/base/unknown.h"

namespace kor {

// A Float or Double column's precision and scale. They travel with the column's values and
// its schema record; the numbers stored are never rounded to them.
class I_FldApproximate : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 609;

    virtual u16 get_Precision() const = 0;
    // The last value set is kept by the schema and comes back when the database reopens.
    virtual void put_Precision(u16 precision) = 0;
    virtual u16 get_Scale() const = 0;
    virtual void put_Scale(u16 scale) = 0;
};

}  // namespace kor
