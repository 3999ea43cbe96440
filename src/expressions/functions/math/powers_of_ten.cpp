/*
 * Fills a table whose entry i is 10 to the power i; entries are zero until InitPowersOfTen runs.
 */
#include "expressions/functions/math/math_functions.h"

namespace kor {

double gPowersOfTen[kPowersOfTenCount];

void InitPowersOfTen() noexcept {
    double power = 1.0;
    for (double& entry : gPowersOfTen) {
        entry = power;
        power *= 10.0;
    }
}

}  // namespace kor
