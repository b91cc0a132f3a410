// An input of the converter as a stream of bytes: a file or standard input, read as it
// is, or, where it is a zip file, the data of its one member, unpacked as it is read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace mirelka::gazetteer {

class ZipMember;

class InputStream {
 public:
  // Opens `path`, "-" being standard input. A zip file is recognised by its first bytes,
  // whatever its name and however it is given. Throws Failure when the input cannot be
  // opened, or is a zip without exactly one member to read.
  explicit InputStream(const std::string& path);
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Up to `size` bytes into `into`; 0 at the end. Throws Failure on a read error or a
  // damaged zip.
  std::size_t Read(char* into, std::size_t size);
  // The name in reports: the path (Shown) or "standard input", and for a zip its member
  // after it in parentheses, as in "cities500.zip(cities500.txt)".
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int fd_ = -1;
  bool owns_fd_ = false;
  std::string start_;  // bytes read to recognise a zip, not yet handed out
  std::size_t start_used_ = 0;
  std::unique_ptr<ZipMember> zip_;
};

}  // namespace mirelka::gazetteer
