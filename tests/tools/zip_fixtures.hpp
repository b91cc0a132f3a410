// Zip files for the converter's tests, written with libarchive where the build has it.
#pragma once

#include <string>
#include <vector>

#ifdef MIRELKA_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

namespace mirelka::gazetteer::testing {

struct ZipEntry {
  std::string name;
  std::string data;
};

#ifdef MIRELKA_HAVE_LIBARCHIVE
// Writes a zip of `entries`, deflated (as GeoNames' are) or stored. False on failure.
inline bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries,
                     bool deflate = true) {
  archive* zip = archive_write_new();
  bool fine = archive_write_set_format_zip(zip) == ARCHIVE_OK &&
              (deflate ? archive_write_zip_set_compression_deflate(zip)
                       : archive_write_zip_set_compression_store(zip)) == ARCHIVE_OK &&
              archive_write_open_filename(zip, path.c_str()) == ARCHIVE_OK;
  for (const ZipEntry& e : entries) {
    if (!fine) break;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.name.ends_with("/") ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    fine = archive_write_header(zip, entry) == ARCHIVE_OK &&
           (e.data.empty() || archive_write_data(zip, e.data.data(), e.data.size()) ==
                                  static_cast<la_ssize_t>(e.data.size()));
    archive_entry_free(entry);
  }
  fine = archive_write_close(zip) == ARCHIVE_OK && fine;
  archive_write_free(zip);
  return fine;
}
#endif

}  // namespace mirelka::gazetteer::testing
