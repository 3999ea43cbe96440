/*
 * A linear scan that steps over empty slots, so its cost grows with the number of links.
 */
#include "links/link_lookup.h"

namespace kor {

smart_ptr<I_Link> FindLinkByName(const smart_ptr<ArrayOfSmartPtrs<I_Link>>& links, const String& name) {
    if (!links) return nullptr;
    for (const smart_ptr<I_Link>& link : *links)
        if (link && link->get_Name().caseCompare(name) == 0) return link;
    return nullptr;
}

}  // namespace kor
