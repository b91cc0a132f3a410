// Opening the real gazetteer file.
#include "lookup/scan/gazetteer_opener.hpp"

namespace mirelka::scan {

GazetteerOpener RealGazetteer(WaitReadable wait_readable) {
  return [wait_readable = std::move(wait_readable)] {
    return std::make_unique<GazetteerFile>(wait_readable);
  };
}

}  // namespace mirelka::scan
