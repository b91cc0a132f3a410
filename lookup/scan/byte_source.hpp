// Where the gazetteer's bytes come from (the file, or a test's bytes and failures), and the
// limits of its lines and blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "format/gazetteer_format.hpp"

namespace mirelka::scan {

// The longest line, for those that size by it (its rule is lookup/scan/line_rules.hpp's).
using format::kMaxLineLength;
// Bytes asked for per read.
inline constexpr std::size_t kGazetteerBlockSize = 256 * 1024;

class PositionalSource;
class WindowSource;
class PartView;

// Where the reader's bytes come from: the file, or a test's bytes and failures.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; returns how many (0 at the physical end). A failing read
  // raises its failure number itself.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // The same bytes read by place, for a source that allows it (a regular file); nullptr
  // otherwise.
  virtual PositionalSource* Positional() { return nullptr; }
  // The same bytes as windows to look at where they lie, for a source that allows it (a
  // regular file that can be mapped); nullptr otherwise, and the reader reads blocks. The
  // first call maps the first window.
  virtual WindowSource* Windows() { return nullptr; }
};

// Reading at any place, from several threads at once.
class PositionalSource {
 public:
  virtual ~PositionalSource() = default;
  // The size when the source was opened.
  virtual std::uint64_t Size() const = 0;
  // Reads up to `size` bytes at `offset`: returns how many were read (0 at the end), or,
  // when the read fails, 0 with `error` set to its errno (otherwise `error` is 0). Never
  // raises: it may run on any thread.
  virtual std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset, int& error) = 0;
  // A view that looks at stretches of the source in place (a mapped file), one thread's at
  // a time; nullptr where the source can only be read.
  virtual std::unique_ptr<PartView> NewPartView() { return nullptr; }
  // The size now, where it can be told (nothing otherwise). Never raises.
  virtual std::optional<std::uint64_t> SizeNow() { return std::nullopt; }
};

// Bytes of a positional source looked at where they lie, one stretch at a time, by one
// thread at a time (each worker of a parallel scan has its own).
class PartView {
 public:
  virtual ~PartView() = default;
  // Looks at [offset, offset + size) (within the size the source told) in place of the
  // stretch before, whose bytes may no longer be read: returns the first byte, or nullptr
  // with `error` set to the errno when the bytes cannot be looked at (else 0). Never raises.
  virtual const char* Look(std::uint64_t offset, std::size_t size, int& error) = 0;
  // Whether the bytes looked at in [from, through) were the source's own all the while and
  // still are: false where the source has shrunk below `through` since, or where a page
  // among them could not be given (a disk error, a page past a new end, a hole that a full
  // file system has no room for) and was replaced, so that what was seen there may be zeros
  // the file does not hold. The stretch is then to be read (PositionalSource::ReadAt),
  // which tells what the source holds now, or its error. May be asked from another thread
  // than the one that looked, once that one is done with the stretch. Never raises.
  virtual bool Intact(std::uint64_t from, std::uint64_t through) = 0;
  // No view looks at [from, to) again: the memory that holds it may be given back.
  virtual void Forget(std::uint64_t from, std::uint64_t to) {
    static_cast<void>(from);
    static_cast<void>(to);
  }
};

// Bytes looked at in place, one window at a time, with no copy.
class WindowSource {
 public:
  struct Window {
    const char* data = nullptr;
    std::uint64_t offset = 0;  // of data[0] in the source
    std::size_t size = 0;
  };
  virtual ~WindowSource() = default;
  // Replaces the window with one that starts at or before `from` and holds the bytes
  // from there to `from + at_least` or to the end of the data, whichever comes first
  // (more where the source's windows are larger); the bytes of earlier windows may no
  // longer be read. `from` never lies before the window before. A failure raises its
  // failure number.
  virtual Window WindowAt(std::uint64_t from, std::size_t at_least) = 0;
  // How far the bytes handed out, as far as `through`, are still the source's own:
  // `through`, or less when the source has shrunk under its windows since (their bytes
  // past its new end are then zeros, or whatever they were, not data).
  virtual std::uint64_t ValidEnd(std::uint64_t through) = 0;
};

}  // namespace mirelka::scan
