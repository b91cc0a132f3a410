// Standard input, output and error kept open, so that no file the program opens later
// takes one of their numbers.
#pragma once

namespace mirelka::console {

// A closed standard stream would be taken by the next descriptor opened (the gazetteer,
// a pipe, the sound device), and text or keys would go there: each closed one is opened
// on /dev/null.
void OpenMissingStandardStreams();

}  // namespace mirelka::console
