// The command line of mirelka-gazetteer, its help and version texts.
#pragma once

#include <string>
#include <variant>

#include "tools/gazetteer/geonames_conversion.hpp"
#include "tools/gazetteer/text_conversion.hpp"

namespace mirelka::gazetteer {

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string reason;  // one line
};

using Command = std::variant<GeonamesJob, TextJob, ShowHelp, ShowVersion, UsageError>;

// `args` without the program's name.
Command ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();  // plain ASCII, the same in any locale
std::string VersionText();

}  // namespace mirelka::gazetteer
