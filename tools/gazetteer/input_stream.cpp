// Opening an input, recognising a zip by its first bytes, and reading it either way.
#include "tools/gazetteer/input_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/gazetteer/failure.hpp"
#include "tools/gazetteer/message_text.hpp"
#include "tools/gazetteer/zip_member.hpp"

namespace mirelka::gazetteer {

namespace {

constexpr std::size_t kMagicBytes = 4;

std::size_t ReadSome(int fd, char* into, std::size_t size, const std::string& name) {
  ssize_t n;
  do {
    n = ::read(fd, into, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) throw Failure(SystemErrorText("cannot read " + name, errno));
  return static_cast<std::size_t>(n);
}

}  // namespace

InputStream::InputStream(const std::string& path) {
  if (path == "-") {
    name_ = "standard input";
    fd_ = STDIN_FILENO;
  } else {
    name_ = Shown(path);
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw Failure(SystemErrorText("cannot open " + name_, errno));
    owns_fd_ = true;
  }
  // The first bytes tell a zip; a pipe may hand them out a few at a time.
  char magic[kMagicBytes];
  std::size_t have = 0;
  while (have < kMagicBytes) {
    const std::size_t n = ReadSome(fd_, magic + have, kMagicBytes - have, name_);
    if (n == 0) break;
    have += n;
  }
  start_.assign(magic, have);
  if (!LooksLikeZip(start_)) return;
  try {
    zip_ = std::make_unique<ZipMember>(fd_, std::move(start_), name_);
  } catch (...) {
    if (owns_fd_) ::close(fd_);
    throw;
  }
  start_.clear();
  name_ += "(" + zip_->member_name() + ")";
}

InputStream::~InputStream() {
  if (owns_fd_) ::close(fd_);
}

std::size_t InputStream::Read(char* into, std::size_t size) {
  if (zip_) return zip_->Read(into, size);
  if (start_used_ < start_.size()) {
    const std::size_t n = std::min(size, start_.size() - start_used_);
    std::memcpy(into, start_.data() + start_used_, n);
    start_used_ += n;
    return n;
  }
  return ReadSome(fd_, into, size, name_);
}

}  // namespace mirelka::gazetteer
