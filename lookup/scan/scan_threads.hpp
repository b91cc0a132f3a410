// The threads that scan the gazetteer's parts: started when first needed and kept for the
// next scan, each with every asynchronous signal blocked from its first instruction on, so
// that signal handlers only ever run on the main thread.
#pragma once

#include <functional>

namespace mirelka::scan {

// Runs `job` on a scan thread (a new one when none is idle). The job tells whoever waits
// for it that it is done (the pool keeps nothing of it once it has returned). Throws
// std::system_error when no thread can be started.
void RunOnScanThread(std::function<void()> job);

}  // namespace mirelka::scan
