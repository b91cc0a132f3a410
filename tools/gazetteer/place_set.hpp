// The kept lines: each distinct line once, then all of them in phone-book order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "tools/gazetteer/record_arena.hpp"

namespace mirelka::gazetteer {

// Holds only the distinct lines, packed (name and coordinates, without the blanks
// between), so that memory follows the lines kept and never the input's size: a dump that
// repeats its places costs nothing more.
class PlaceSet {
 public:
  PlaceSet();
  ~PlaceSet();
  PlaceSet(const PlaceSet&) = delete;
  PlaceSet& operator=(const PlaceSet&) = delete;

  // Adds a place line (at most 255 bytes): its name, the first `name_length` bytes, then
  // blanks and the coordinates. False, and nothing added, when the same line is already
  // there.
  bool Insert(std::string_view line, std::size_t name_length);
  std::size_t size() const { return count_; }

  // Hands every line once to `take`, in phone-book order. Drops the index of repeats,
  // so call it once, after the last Insert.
  void ForEachSorted(const std::function<void(std::string_view)>& take);

 private:
  struct Record {
    std::string_view name;
    std::string_view coordinates;
  };
  Record RecordAt(std::uint64_t offset) const;
  std::uint64_t Store(const Record& record);
  void Grow();

  RecordArena records_;
  std::vector<std::uint64_t> slots_;  // open addressing: 0 empty, else tag and offset + 1
  std::size_t count_ = 0;
};

}  // namespace mirelka::gazetteer
