// The output file, written whole or not at all.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace mirelka::gazetteer {

// Makes the break and end signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE) remove an
// unfinished output before the program dies by the signal as usual; a signal the starter
// ignored stays ignored. Going past the file size limit becomes a write error. Call once
// at start.
void RemoveUnfinishedOutputOnSignals();

// Writes into a new temporary file beside `path` and renames it to `path` in Commit,
// so that `path` is either what it was or the whole new file, never a part: an error,
// a break signal or a crash before Commit leaves an existing file as it was. A new file
// gets 0666 less the umask; a replaced one keeps its permissions.
//
// A `path` that is a symbolic link is written through: the file it leads to is the one
// replaced (or made), beside that file, and the link stays as it is. Replacing the link
// with a regular file would leave the file it names unchanged, which nobody asking for
// the link's file can mean; an editor's save and a shell's `>` write through it too.
//
// Every message names the output as `path` gives it, not the file a link leads to nor
// the temporary file: -o /dev/stdout is "/dev/stdout", never "/proc/self/fd/1" or what
// that names.
class AtomicOutput {
 public:
  // Throws Failure when the temporary file cannot be made.
  explicit AtomicOutput(const std::string& path);
  ~AtomicOutput();  // removes the temporary file unless committed
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Throw Failure on a write error (a full disk, say).
  void Write(std::string_view bytes);
  void Commit();
  std::uint64_t bytes_written() const { return bytes_written_; }
  // The output's name in messages: `path`, Shown.
  const std::string& name() const { return name_; }

 private:
  void Flush();

  std::string name_;
  std::string path_;  // the file replaced, past any links
  std::string temp_path_;
  mode_t mode_ = 0;  // the finished file's permissions
  int fd_ = -1;
  std::string buffer_;
  std::uint64_t bytes_written_ = 0;
  bool committed_ = false;
};

}  // namespace mirelka::gazetteer
