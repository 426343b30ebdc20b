#include "geometry/list_walk.h"

#include <cstdio>
#include <cstdlib>

void CListWalk::Fail(std::size_t entries) const {
    std::fprintf(stderr,
                 "internal fault: the walk of %s over %s did not end: %zu steps over a list of %zu, where "
                 "one step more than the list holds ends a walk; the cursor does not advance\n",
                 m_walk, m_list, m_steps, entries);
    std::fflush(stderr);
    std::abort();
}
