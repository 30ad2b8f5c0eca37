#include "platform/ProcessSetup.h"

#include <malloc.h>

namespace ProcessSetup {
void LimitMallocArenas()
{
    // Two arenas keep the idle client tens of megabytes smaller.
    mallopt(M_ARENA_MAX, 2);
}
} // namespace ProcessSetup
