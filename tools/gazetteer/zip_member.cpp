// Zip input through libarchive, which unpacks a member as it streams past, so that a zip
// on standard input needs no seeking and nothing is unpacked to disk.
#include "tools/gazetteer/zip_member.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "tools/gazetteer/failure.hpp"
#include "tools/gazetteer/message_text.hpp"

#ifdef MIRELKA_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

namespace mirelka::gazetteer {

bool LooksLikeZip(std::string_view start) {
  // A local file header, or the end record of an archive without members.
  return start.starts_with(std::string_view("PK\x03\x04", 4)) ||
         start.starts_with(std::string_view("PK\x05\x06", 4));
}

bool IsCompanionFile(std::string_view member_name) {
  const std::size_t slash = member_name.rfind('/');
  const std::string_view base =
      slash == std::string_view::npos ? member_name : member_name.substr(slash + 1);
  return base == "readme.txt" || base == "iso-languagecodes.txt";
}

#ifdef MIRELKA_HAVE_LIBARCHIVE

namespace {

Failure SeveralFiles(const std::string& archive_name, const NameList& members) {
  return Failure(archive_name + ": a zip of several files (" + members.Text() +
                 "); give one of them, unpacked or zipped alone");
}

}  // namespace

// One reading of the archive: libarchive's handle and the bytes it is fed.
struct ZipMember::Archive {
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  Archive(int fd_in, std::string start_in, bool seekable_in)
      : fd(fd_in), start(std::move(start_in)), seekable(seekable_in), handle(archive_read_new()) {
    if (handle == nullptr) throw std::bad_alloc();
  }
  ~Archive() { archive_read_free(handle); }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // The bytes already read come first, then blocks from the descriptor.
  static la_ssize_t ReadBlock(archive* a, void* self, const void** buffer) {
    auto& source = *static_cast<Archive*>(self);
    if (!source.start_given) {
      source.start_given = true;
      if (!source.start.empty()) {
        *buffer = source.start.data();
        return static_cast<la_ssize_t>(source.start.size());
      }
    }
    source.block.resize(kBlockBytes);
    ssize_t n;
    do {
      n = ::read(source.fd, source.block.data(), source.block.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      archive_set_error(a, errno, "%s", std::strerror(errno));
      return -1;
    }
    *buffer = source.block.data();
    return n;
  }

  // Skips a member's data by seeking, where the input is a regular file; never past its
  // end, so that a cut archive is found cut. 0 makes libarchive read the bytes instead.
  static la_int64_t Skip(archive*, void* self, la_int64_t request) {
    auto& source = *static_cast<Archive*>(self);
    if (!source.seekable || !source.start_given) return 0;
    struct stat status {};
    const off_t here = ::lseek(source.fd, 0, SEEK_CUR);
    if (here < 0 || ::fstat(source.fd, &status) != 0) return 0;
    const la_int64_t skip = std::min<la_int64_t>(request, status.st_size - here);
    if (skip <= 0 || ::lseek(source.fd, skip, SEEK_CUR) < 0) return 0;
    return skip;
  }

  void Open(const std::string& archive_name) {
    archive_read_support_format_zip_streamable(handle);
    if (archive_read_open2(handle, this, nullptr, ReadBlock, Skip, nullptr) != ARCHIVE_OK) {
      throw Damaged(archive_name);
    }
  }

  // The next member that holds data: its name, or nothing at the archive's end. `companions`
  // collects the companion files passed over.
  std::optional<std::string> NextDataMember(const std::string& archive_name, NameList& companions) {
    for (;;) {
      archive_entry* entry = nullptr;
      const int status = archive_read_next_header(handle, &entry);
      if (status == ARCHIVE_EOF) return std::nullopt;
      if (status < ARCHIVE_WARN) throw Damaged(archive_name);
      const char* path = archive_entry_pathname(entry);
      if (path == nullptr) path = archive_entry_pathname_utf8(entry);
      const std::string_view name = path != nullptr ? path : "?";
      if (archive_entry_filetype(entry) != AE_IFREG) continue;  // a folder, a link
      if (!IsCompanionFile(name)) return std::string(name);
      companions.Add(name);
    }
  }

  Failure Damaged(const std::string& archive_name) const {
    const char* why = archive_error_string(handle);
    return Failure(archive_name + ": damaged or unreadable zip" +
                   (why != nullptr ? " (" + Shown(why) + ")" : std::string()));
  }

  int fd;
  std::string start;
  bool start_given = false;
  bool seekable;
  std::vector<char> block;
  archive* handle;
};

ZipMember::ZipMember(int fd, std::string start, std::string archive_name)
    : archive_name_(std::move(archive_name)) {
  struct stat status {};
  const bool seekable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const off_t origin =
      seekable ? ::lseek(fd, 0, SEEK_CUR) - static_cast<off_t>(start.size()) : off_t{-1};
  NameList companions;
  const auto none_failure = [&] {
    return Failure(archive_name_ + ": no data file in the zip" +
                   (companions.empty() ? "" : " (only " + companions.Text() + ")"));
  };
  if (seekable && origin >= 0) {
    // A first reading lists the members; the second reads the one.
    if (::lseek(fd, origin, SEEK_SET) < 0) throw Failure(SystemErrorText(archive_name_, errno));
    NameList members;
    {
      Archive listing(fd, "", true);
      listing.Open(archive_name_);
      while (auto name = listing.NextDataMember(archive_name_, companions)) members.Add(*name);
    }
    if (members.empty()) throw none_failure();
    if (members.size() > 1) throw SeveralFiles(archive_name_, members);
    if (::lseek(fd, origin, SEEK_SET) < 0) throw Failure(SystemErrorText(archive_name_, errno));
    start.clear();
  }
  archive_ = std::make_unique<Archive>(fd, std::move(start), seekable && origin >= 0);
  archive_->Open(archive_name_);
  companions = {};
  std::optional<std::string> name = archive_->NextDataMember(archive_name_, companions);
  if (!name) throw none_failure();
  member_ = Shown(*name);
}

ZipMember::~ZipMember() = default;

std::size_t ZipMember::Read(char* into, std::size_t size) {
  if (at_end_) return 0;
  const la_ssize_t n = archive_read_data(archive_->handle, into, size);
  if (n < 0) throw archive_->Damaged(archive_name_ + "(" + member_ + ")");
  if (n > 0) return static_cast<std::size_t>(n);
  // The member's end: the rest of the archive must hold no other data file and be whole.
  NameList companions;
  if (auto other = archive_->NextDataMember(archive_name_, companions)) {
    NameList members;
    members.Add(member_);
    members.Add(*other);
    throw SeveralFiles(archive_name_, members);
  }
  at_end_ = true;
  return 0;
}

#else

struct ZipMember::Archive {};

ZipMember::ZipMember(int, std::string, std::string archive_name)
    : archive_name_(std::move(archive_name)) {
  throw Failure(archive_name_ +
                ": a zip file, and this mirelka-gazetteer was built without libarchive: "
                "unpack it first (unzip -p FILE.zip | mirelka-gazetteer ... -)");
}

ZipMember::~ZipMember() = default;

std::size_t ZipMember::Read(char*, std::size_t) { return 0; }

#endif

}  // namespace mirelka::gazetteer
