// The one way the program opens a gazetteer: an opener that hands the reader its bytes. A new
// kind of source (another file, a test's bytes) plugs in here.
#pragma once

#include <functional>
#include <memory>

#include "lookup/scan/byte_source.hpp"
#include "lookup/scan/gazetteer_file.hpp"

namespace mirelka::scan {

// Opens the gazetteer when called; failures raise their numbers.
using GazetteerOpener = std::function<std::unique_ptr<ByteSource>()>;

// Opens "GEO.###" in the current directory. A file that can keep the reader waiting (a pipe,
// a terminal) is waited for in `wait_readable` (on the screen, the console's wait, which
// watches the keyboard); without one (plain output, no keyboard) the waits are the kernel's.
GazetteerOpener RealGazetteer(WaitReadable wait_readable = {});

}  // namespace mirelka::scan
