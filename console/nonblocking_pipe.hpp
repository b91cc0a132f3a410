// A pipe for waking a poll: both ends non-blocking and closed on exec.
#pragma once

namespace mirelka::console {

// Opens the pipe into `fds` (read end first); false, with both left -1, when the system
// gives none.
bool OpenNonBlockingPipe(int (&fds)[2]);

}  // namespace mirelka::console
