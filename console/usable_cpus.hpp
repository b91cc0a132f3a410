// The number of CPUs this process may run on, which the program's scan threads and the
// converter's workers follow.
#pragma once

namespace mirelka::console {

// The CPUs of the process's affinity mask where the system tells it (`taskset -c 0`
// gives 1), else the CPUs online; at least 1.
unsigned UsableCpus();

}  // namespace mirelka::console
