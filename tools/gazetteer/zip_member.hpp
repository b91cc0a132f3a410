// The one member of a zip archive, unpacked as it is read from a file descriptor.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirelka::gazetteer {

// Whether `start`, an input's first bytes (4 or all there are), opens a zip archive.
bool LooksLikeZip(std::string_view start);

// Reads the member of a zip archive that holds the data. GeoNames' own companion files
// (readme.txt beside a country's dump, iso-languagecodes.txt beside the alternate names)
// and folders are passed over; of the other members there must be exactly one.
class ZipMember {
 public:
  // `fd` is positioned just past `start`, the bytes already read from it. Where `fd` is a
  // regular file, the members are listed first (their data skipped by seeking), so that
  // an archive of several is refused before anything is converted; a pipe is read once,
  // and a second member is found after the first one's data. Throws Failure.
  ZipMember(int fd, std::string start, std::string archive_name);
  ~ZipMember();
  ZipMember(const ZipMember&) = delete;
  ZipMember& operator=(const ZipMember&) = delete;

  // Up to `size` bytes of the member's data; 0 at its end, once the rest of the archive
  // has been checked. Throws Failure on a damaged archive or a read error.
  std::size_t Read(char* into, std::size_t size);
  // The member's name as messages show it (Shown).
  const std::string& member_name() const { return member_; }

 private:
  struct Archive;  // libarchive's handle, where the build has it
  std::unique_ptr<Archive> archive_;
  std::string archive_name_;
  std::string member_;
  bool at_end_ = false;
};

// The member names that are GeoNames' companion files, not data.
bool IsCompanionFile(std::string_view member_name);

}  // namespace mirelka::gazetteer
