// The number of processors the process may run on: the thread count a pool
// uses when the caller asks for "every processor".
#pragma once

namespace threading {

// The processors in the process's affinity mask (Linux: the CPUs its main
// thread may run on, which new threads inherit; Windows: the process
// affinity mask of its processor group); the machine's processor count when
// the mask cannot be read; at least 1. Not clamped.
int UsableProcessorCount();

}  // namespace threading
