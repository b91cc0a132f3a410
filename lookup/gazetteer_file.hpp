// The gazetteer file "GEO.###" in the current directory: opened read-only by that bare
// name, never created; open and read errors become their failure numbers.
#pragma once

#include <cstddef>

#include "lookup/gazetteer_reader.hpp"

namespace mirelka::lookup {

inline constexpr const char* kGazetteerName = "GEO.###";

class GazetteerFile final : public ByteSource {
 public:
  // OpenGazetteer: opens the file or raises 53, 75, 76, 67, ... by the system error.
  GazetteerFile();
  ~GazetteerFile() override;  // CloseGazetteer
  GazetteerFile(const GazetteerFile&) = delete;
  GazetteerFile& operator=(const GazetteerFile&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override;
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace mirelka::lookup
