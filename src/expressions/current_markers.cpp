/*
 * Instantiates the clock-reading constants for the three clocks.
 */
#include "expressions/current_markers.h"

namespace kor {

template class CurrentMarker<ENode_Func_CurrDate>;
template class CurrentMarker<ENode_Func_CurrTime>;
template class CurrentMarker<ENode_Func_Now>;

}  // namespace kor
