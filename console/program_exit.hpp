// The program's two non-local ways out: the normal (or quiet) end and the failure report.
//
// Neither RaiseFailure nor EndProgram returns. Both unwind to the program frame
// (lookup/frame.cpp), which waits for the tones, writes the failure report where one is
// due, gives the terminal back and picks the exit status. Unwinding lets every owner
// (open file, sound device, player thread, terminal) release what it holds on the way.
#pragma once

#include <cstdint>

namespace mirelka {

// A failing call site's position: a stable number per site, upper 16 bits zero.
using FailurePosition = std::uint16_t;

// Thrown by RaiseFailure; caught only by the program frame.
struct Failure {
  int number;                // 1 to 255
  FailurePosition position;  // 0 for numbers 241 and above
};

// Thrown by EndProgram; caught only by the program frame.
struct ProgramEnd {};

// Ends the program with the one-line failure report for `number`.
[[noreturn]] void RaiseFailure(int number, FailurePosition position);

// Ends the program normally (after the last key, or on a break).
[[noreturn]] void EndProgram();

// Failure numbers raised by name; system errors map through their own table.
inline constexpr int kFailureArgument = 5;  // an argument out of range
inline constexpr int kFailureOverflow = 6;  // a 16-bit counter overflowed
inline constexpr int kFailureMemory = 7;    // no memory for a buffer or text
inline constexpr int kFailureTooLong = 15;  // a text longer than 8174 bytes
inline constexpr int kFailureReadPastEnd = 62;
inline constexpr int kFirstPositionlessFailure = 241;

// Call-site positions, one per place that can fail. Grouped by module so that a
// report tells at a glance where it came from; the numbers never change meaning.
namespace site {
inline constexpr FailurePosition kSetColours = 0x1101;
inline constexpr FailurePosition kMoveCursor = 0x1102;
inline constexpr FailurePosition kPlayToneLength = 0x1103;
inline constexpr FailurePosition kPlayToneFrequency = 0x1104;
inline constexpr FailurePosition kOpenGazetteer = 0x1201;
inline constexpr FailurePosition kReadFirstBlock = 0x1202;
inline constexpr FailurePosition kReadNextBlock = 0x1203;
inline constexpr FailurePosition kLineTooLong = 0x1204;
inline constexpr FailurePosition kReadAtEnd = 0x1205;
inline constexpr FailurePosition kFindTextStart = 0x1206;
inline constexpr FailurePosition kSearchTextTooLong = 0x1210;
inline constexpr FailurePosition kWritePlainOutput = 0x1510;
inline constexpr FailurePosition kMatchCount = 0x1301;
inline constexpr FailurePosition kListRow = 0x1302;
inline constexpr FailurePosition kOutOfMemory = 0x1401;
}  // namespace site

}  // namespace mirelka
