// The places kept from a dump while their names in another language are looked for in
// the alternate-names table, and the best such name found for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gazetteer/record_arena.hpp"

namespace mirelka::gazetteer {

// Each place is held by its geonameid with its own name (code page 437, or none where it
// has none that fits a line) and its coordinates, packed as the PlaceSet packs its lines;
// a row repeated (the same id, name and coordinates) is held once. Only the names offered
// for places held are kept, and of those only the best for each.
class NamedPlaces {
 public:
  NamedPlaces();
  ~NamedPlaces();
  NamedPlaces(const NamedPlaces&) = delete;
  NamedPlaces& operator=(const NamedPlaces&) = delete;

  // Adds a place; `own_name` is empty where it has none, `note` a number the caller
  // keeps for it (its report, should it end without a name). False, and nothing added,
  // when the same place is already there.
  bool Add(std::uint32_t geonameid, std::string_view own_name, std::string_view coordinates,
           std::uint32_t note);
  std::size_t size() const { return count_; }

  // Whether a place of this id is held. Safe on several threads at once once the last
  // Add is done, also while Offer runs on another: Offer changes only the choice of a
  // record, which Contains never reads.
  bool Contains(std::uint32_t geonameid) const;
  // Offers a name (code page 437, short enough for a line) of `rank` for the places of
  // this id: it replaces theirs when its rank is lower, so that of equal ranks the first
  // offered stays. A name for an id not held is dropped.
  void Offer(std::uint32_t geonameid, int rank, std::string_view name);

  struct Place {
    std::uint32_t geonameid;
    std::string_view own_name;  // empty: none
    std::string_view chosen;    // the best name offered; empty: none
    std::string_view coordinates;
    std::uint32_t note;
  };
  // Hands every place to `take`, in the order added, and frees the places as it goes:
  // call it once, after the last Offer.
  void TakeAll(const std::function<void(const Place&)>& take);

 private:
  std::uint64_t Store(std::uint32_t geonameid, std::string_view own_name,
                      std::string_view coordinates, std::uint32_t note);
  const char* RecordAt(std::uint64_t offset) const;
  char* RecordAt(std::uint64_t offset);
  void Grow();

  struct Choice {
    std::uint64_t offset;  // in names_
    std::uint8_t length;
    std::uint8_t rank;
  };

  RecordArena records_;
  std::vector<std::uint64_t> slots_;  // open addressing: 0 empty, else tag and offset + 1
  std::size_t count_ = 0;
  std::vector<Choice> choices_;  // a record's choice n is choices_[n - 1]
  std::string names_;            // the names chosen, one after the other
};

}  // namespace mirelka::gazetteer
