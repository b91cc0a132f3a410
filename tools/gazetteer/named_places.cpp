// Places by geonameid: packed records, an open-addressing index of their ids, and the
// choices of names made for them.
#include "tools/gazetteer/named_places.hpp"

#include <cstring>
#include <stdexcept>

#include "tools/gazetteer/coordinates.hpp"

namespace mirelka::gazetteer {

namespace {

// A slot holds the record's offset + 1 in its low 40 bits and 24 bits of its id's hash
// above, so that most probes decide without touching the record.
constexpr int kOffsetBits = 40;
// The low 40 bits are the offset, the rest the tag; a slot is split and joined with this mask
// alone.
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;

// A record: id (4 bytes), choice (4), note (4), own name's length (1), own name,
// coordinates.
constexpr std::size_t kIdAt = 0;
constexpr std::size_t kChoiceAt = 4;
constexpr std::size_t kNoteAt = 8;
constexpr std::size_t kNameLengthAt = 12;
constexpr std::size_t kNameAt = 13;

std::uint64_t Hash(std::uint32_t id) {
  // The constant is 64 bits wide, so the id is widened before the sum and the product wraps modulo
  // 2^64. The shift folds high bits into the low ones, which pick the slot, while the tag comes
  // from the top 24.
  std::uint64_t h = (id + 0x9E3779B97F4A7C15u) * 0xFF51AFD7ED558CCDu;
  return h ^ (h >> 29);
}

std::uint64_t Tag(std::uint64_t hash) { return hash & ~kOffsetMask; }

// Names vary in length, so a record can start at any address; memcpy reads the number without
// needing alignment.
std::uint32_t Load32(const char* p) {
  std::uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

void Store32(char* p, std::uint32_t value) { std::memcpy(p, &value, 4); }

std::string_view OwnName(const char* record) {
  // Through uint8_t a length over 127 stays positive even where char is signed.
  return {record + kNameAt, static_cast<std::uint8_t>(record[kNameLengthAt])};
}

std::string_view Coordinates(const char* record) {
  return {record + kNameAt + static_cast<std::uint8_t>(record[kNameLengthAt]), kCoordinatesBytes};
}

std::size_t RecordBytes(std::size_t name_length) {
  return kNameAt + name_length + kCoordinatesBytes;
}

}  // namespace

// The slot count is a power of two and doubles from here, so size - 1 works as a mask for wrapping
// around.
NamedPlaces::NamedPlaces() : slots_(std::size_t{1} << 16, 0) {}

NamedPlaces::~NamedPlaces() = default;

const char* NamedPlaces::RecordAt(std::uint64_t offset) const { return records_.At(offset); }

char* NamedPlaces::RecordAt(std::uint64_t offset) { return records_.At(offset); }

// Allocate leaves the bytes uninitialised, so each field is written here. Choice 0 means that no
// name has been taken yet.
std::uint64_t NamedPlaces::Store(std::uint32_t geonameid, std::string_view own_name,
                                 std::string_view coordinates, std::uint32_t note) {
  const std::uint64_t offset = records_.Allocate(RecordBytes(own_name.size()));
  char* p = records_.At(offset);
  Store32(p + kIdAt, geonameid);
  Store32(p + kChoiceAt, 0);
  Store32(p + kNoteAt, note);
  p[kNameLengthAt] = static_cast<char>(own_name.size());
  std::memcpy(p + kNameAt, own_name.data(), own_name.size());
  std::memcpy(p + kNameAt + own_name.size(), coordinates.data(), kCoordinatesBytes);
  return offset;
}

bool NamedPlaces::Add(std::uint32_t geonameid, std::string_view own_name,
                      std::string_view coordinates, std::uint32_t note) {
  // The name's length has one byte in the record, and the coordinates have no length stored at
  // all, so both sizes must hold before packing.
  if (own_name.size() > 255 || coordinates.size() != kCoordinatesBytes) {
    throw std::length_error("not a place");
  }
  const std::uint64_t hash = Hash(geonameid);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) {
      // The + 1 keeps the very first record, at offset 0, apart from an empty slot.
      slots_[i] = Tag(hash) | (Store(geonameid, own_name, coordinates, note) + 1);
      // At most half the slots stay filled, so each probe loop is sure to meet an empty one. With
      // 65536 slots, the 32769th place makes 65538 and doubles the table.
      if (++count_ * 2 > slots_.size()) Grow();
      return true;
    }
    if (Tag(slot) != Tag(hash)) continue;
    const char* there = RecordAt((slot & kOffsetMask) - 1);
    // The same id with another name or other coordinates is no repeat: probing goes on and it gets
    // a record of its own. One id may therefore fill several slots.
    if (Load32(there + kIdAt) == geonameid && OwnName(there) == own_name &&
        Coordinates(there) == coordinates) {
      return false;
    }
  }
}

void NamedPlaces::Grow() {
  std::vector<std::uint64_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0) continue;
    // A slot keeps only the hash's top 24 bits, not the low ones that choose its place, so the
    // hash is made again from the id in the record. The slot's value moves unchanged, since
    // records stay where they are.
    std::size_t i = Hash(Load32(RecordAt((slot & kOffsetMask) - 1) + kIdAt)) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

bool NamedPlaces::Contains(std::uint32_t geonameid) const {
  const std::uint64_t hash = Hash(geonameid);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) return false;
    // Different ids can share a tag, so the id in the record has the last word.
    if (Tag(slot) == Tag(hash) && Load32(RecordAt((slot & kOffsetMask) - 1) + kIdAt) == geonameid) {
      return true;
    }
  }
}

void NamedPlaces::Offer(std::uint32_t geonameid, int rank, std::string_view name) {
  if (name.empty() || name.size() > 255) throw std::length_error("not a place name");
  const std::uint64_t hash = Hash(geonameid);
  const std::size_t mask = slots_.size() - 1;
  std::uint32_t made = 0;  // the choice made for this offer, shared by the id's records
  // Goes on to the first empty slot instead of stopping at a match, so that every record of this
  // id gets the offer.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) return;
    if (Tag(slot) != Tag(hash)) continue;
    char* record = RecordAt((slot & kOffsetMask) - 1);
    if (Load32(record + kIdAt) != geonameid) continue;
    const std::uint32_t current = Load32(record + kChoiceAt);
    // With rank 2 held, an offer of rank 2 or 3 is passed over and one of rank 1 replaces it.
    if (current != 0 && choices_[current - 1].rank <= rank) continue;
    // The name is stored only once some record takes it, and its offset is read before the append.
    // A replaced name stays in names_, as other records may still refer to it.
    if (made == 0) {
      choices_.push_back(
          {names_.size(), static_cast<std::uint8_t>(name.size()), static_cast<std::uint8_t>(rank)});
      names_ += name;
      made = static_cast<std::uint32_t>(choices_.size());
    }
    Store32(record + kChoiceAt, made);
  }
}

void NamedPlaces::TakeAll(const std::function<void(const Place&)>& take) {
  // Swapping with an empty vector frees the index at once, which clear() would not. The walk needs
  // only the records; Add, Contains and Offer must not follow, as they need slots to probe.
  std::vector<std::uint64_t>().swap(slots_);
  for (std::size_t chunk = 0; chunk < records_.chunk_count(); ++chunk) {
    for (std::size_t at = 0; at < records_.used(chunk);) {
      const char* record = records_.At(RecordArena::OffsetOf(chunk, at));
      const std::uint32_t choice = Load32(record + kChoiceAt);
      std::string_view chosen;
      if (choice != 0) {
        const Choice& c = choices_[choice - 1];
        chosen = std::string_view(names_).substr(c.offset, c.length);
      }
      // The views point into the chunk and names_, so `take` must copy what it wants to keep: the
      // chunk is freed after its last record.
      take({Load32(record + kIdAt), OwnName(record), chosen, Coordinates(record),
            Load32(record + kNoteAt)});
      at += RecordBytes(OwnName(record).size());
    }
    records_.ReleaseChunk(chunk);  // the lines made from it are held elsewhere now
  }
  records_.Clear();
  count_ = 0;
}

}  // namespace mirelka::gazetteer
