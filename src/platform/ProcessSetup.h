#pragma once

// Process-wide settings of the C library, made once at start.
namespace ProcessSetup {
// Fewer malloc arenas: the web engine's browser side runs many threads in this
// process, and with an arena per thread its freed memory scatters and stays.
void LimitMallocArenas();
} // namespace ProcessSetup
