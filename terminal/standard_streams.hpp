// The standard streams as the terminal front end finds them: repaired when closed, and
// whether input and output lead to the same terminal.
#pragma once

#include <array>

namespace mirelka::terminal {

// Which of the standard streams 0, 1 and 2 are closed (as `>&-` leaves one), told by one
// system call for the three.
using ClosedStreams = std::array<bool, 3>;
ClosedStreams ClosedStandardStreams();
// A closed standard stream would be taken by the next descriptor opened (the self-pipe,
// the gazetteer, the sound device), and the screen's bytes or the keys would go there:
// each closed one is opened on /dev/null. The first form is given the streams that are
// closed, as ClosedStandardStreams found them just before.
void OpenMissingStandardStreams(const ClosedStreams& closed);
void OpenMissingStandardStreams();
// Both descriptors lead to the same terminal, so answers to what is written come back
// on the input.
bool SameTerminal(int a, int b);

}  // namespace mirelka::terminal
