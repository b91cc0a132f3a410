// The rules of the gazetteer's lines, in the one place that knows them: a line ends at CR,
// and an LF right after the CR belongs to that line end; the data end at the first 0x1A;
// a line holds at most kMaxLineLength bytes. Every reader (one thread or many, bytes read
// or looked at in place) finds its lines with these and names none of the bytes itself.
// All positions are indices into `data`; kNone stands for "there is none".
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "format/gazetteer_format.hpp"
#include "lookup/scan/last_byte.hpp"

namespace mirelka::scan::lines {

inline constexpr std::size_t kNone = ~std::size_t{0};
inline constexpr std::size_t kMaxLength = format::kMaxLineLength;
// The byte that ends the data, for a search that looks for it in its own pass.
inline constexpr char kEndOfData = format::kEndOfFileMark;

// Whether a line of `length` bytes is longer than a line may be.
constexpr bool TooLong(std::size_t length) { return length > kMaxLength; }

// Whether `byte` ends a line.
constexpr bool IsLineEnd(char byte) { return byte == format::kCarriageReturn; }

// The index in `data` of `at`, a byte found below `to` (kNone for nullptr). The compiler is
// told that it lies below `to`: a caller's test for kNone then costs nothing once found.
inline std::size_t IndexFound(const char* data, const void* at, std::size_t to) {
  if (at == nullptr) return kNone;
  const auto index = static_cast<std::size_t>(static_cast<const char*>(at) - data);
#if defined(__GNUC__) || defined(__clang__)
  if (index >= to) __builtin_unreachable();
#else
  static_cast<void>(to);
#endif
  return index;
}

// The first line end in [from, to), or kNone.
inline std::size_t FindEnd(const char* data, std::size_t from, std::size_t to) {
  if (from >= to) return kNone;
  return IndexFound(data, std::memchr(data + from, format::kCarriageReturn, to - from), to);
}

// The last line end in [from, to), or kNone.
inline std::size_t FindLastEnd(const char* data, std::size_t from, std::size_t to) {
  if (from >= to) return kNone;
  return IndexFound(data, FindLastByte(data + from, format::kCarriageReturn, to - from), to);
}

// The first end of the data (the mark) in [from, to), or kNone.
inline std::size_t FindEndOfData(const char* data, std::size_t from, std::size_t to) {
  if (from >= to) return kNone;
  return IndexFound(data, std::memchr(data + from, kEndOfData, to - from), to);
}

// Whether the byte right after a line end's CR belongs to that line end.
constexpr bool EndGoesOnWith(char byte) { return byte == format::kLineFeed; }

// The next line's start after the CR at `cr`, with the bytes before `end` known: the byte
// after the CR is skipped when it belongs to the line end. When cr + 1 == end that is not
// known yet (see EndSettled).
inline std::size_t After(const char* data, std::size_t cr, std::size_t end) {
  return cr + 1 < end && EndGoesOnWith(data[cr + 1]) ? cr + 2 : cr + 1;
}

// Whether the line end at `cr` is settled with the bytes before `end`: the byte after its CR
// is known (or nothing can follow, `data_ended`).
constexpr bool EndSettled(std::size_t cr, std::size_t end, bool data_ended) {
  return cr + 1 < end || data_ended;
}

// Whether the byte at `at` (after the line start `line`) is no place in a line: the second
// byte of a line end.
inline bool InLineEnd(const char* data, std::size_t line, std::size_t at) {
  return at > line && EndGoesOnWith(data[at]) && IsLineEnd(data[at - 1]);
}

// The start of the line that holds the byte at `at`, for a line start `from` at or before
// it, with the bytes before `end` known.
inline std::size_t StartOf(const char* data, std::size_t from, std::size_t at, std::size_t end) {
  const std::size_t cr = FindLastEnd(data, from, at);
  return cr == kNone ? from : After(data, cr, end);
}

// The first over-long line among the lines from the line start `from` up to the line start
// `to` (their ends before `to`), or kNone: any kMaxLength + 1 bytes from a line start must
// hold a line end, and the last one among them ends the last line that starts there.
inline std::size_t FirstTooLong(const char* data, std::size_t from, std::size_t to) {
  std::size_t line = from;
  // `to > line` also where bytes changed under a scan in place put `to` before `from`.
  while (to > line && TooLong(to - line)) {
    const std::size_t cr = FindLastEnd(data, line, line + kMaxLength + 1);
    if (cr == kNone) return line;
    line = After(data, cr, to);
  }
  return kNone;
}

// The first byte in [from, to) that is not a line end: where a line that holds anything
// at all has its first byte (the empty search text matches every line but the empty one).
inline std::size_t FirstInLine(const char* data, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at < to; ++at) {
    if (!IsLineEnd(data[at])) return at;
  }
  return kNone;
}

// Whether `text` can stand in a line: no line end, no end of the data, not too long.
inline bool CanStandInLine(std::string_view text) {
  return !TooLong(text.size()) && text.find(format::kCarriageReturn) == std::string_view::npos &&
         text.find(kEndOfData) == std::string_view::npos;
}

// The line that starts at `start`, in the `end` bytes known: its length up to its line end
// (or to `end` when none is among them), and the next line's start.
struct Line {
  std::size_t end = 0;   // the line end's CR, or `end` of the bytes known
  std::size_t next = 0;  // the next line's start
  bool ended = false;    // a line end was found
};
inline Line LineAt(const char* data, std::size_t start, std::size_t end) {
  const std::size_t cr = FindEnd(data, start, end);
  if (cr == kNone) return Line{end, end, false};
  return Line{cr, After(data, cr, end), true};
}

}  // namespace mirelka::scan::lines
