// The standard streams as the terminal front end finds them: repaired when closed, and
// whether input and output lead to the same terminal.
#pragma once

namespace mirelka::terminal {

// Whether standard stream `fd` is closed (as `>&-` leaves it).
bool StreamClosed(int fd);
// A closed standard stream would be taken by the next descriptor opened (the self-pipe,
// the gazetteer, the sound device), and the screen's bytes or the keys would go there:
// each closed one is opened on /dev/null.
void OpenMissingStandardStreams();
// Both descriptors lead to the same terminal, so answers to what is written come back
// on the input.
bool SameTerminal(int a, int b);

}  // namespace mirelka::terminal
