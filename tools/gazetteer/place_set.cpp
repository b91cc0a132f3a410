// A packed store of distinct lines with an open-addressing index of repeats.
#include "tools/gazetteer/place_set.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tools/gazetteer/coordinates.hpp"
#include "tools/gazetteer/phone_book_order.hpp"

namespace mirelka::gazetteer {

namespace {

// A slot holds the record's offset + 1 in its low 40 bits and 24 bits of its hash above,
// so that most lookups decide without touching the record.
constexpr int kOffsetBits = 40;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;

// Takes eight bytes at a time, then the remainder padded with zeros: 19 bytes make two words and a
// tail of three. The words follow the machine's byte order, which does no harm as the hashes stay
// in memory.
std::uint64_t Mix(std::uint64_t h, std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDu;
    h ^= h >> 32;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 29);
}

std::uint64_t Hash(std::string_view name, std::string_view coordinates) {
  // The length goes into the seed because the zero padding alone would not tell a short tail from
  // one ending in zero bytes.
  std::uint64_t h = Mix(0x9E3779B97F4A7C15u ^ name.size(), name);
  h = Mix(h, coordinates) * 0xFF51AFD7ED558CCDu;
  return h ^ (h >> 32);
}

std::uint64_t Tag(std::uint64_t hash) { return hash & ~kOffsetMask; }

}  // namespace

PlaceSet::PlaceSet() : slots_(std::size_t{1} << 16, 0) {}

PlaceSet::~PlaceSet() = default;

// A record: the name's length, the name, the coordinates.
PlaceSet::Record PlaceSet::RecordAt(std::uint64_t offset) const {
  const char* p = records_.At(offset);
  // Read as unsigned, since a name may be longer than 127 bytes.
  const auto name_length = static_cast<std::uint8_t>(p[0]);
  return {std::string_view(p + 1, name_length),
          std::string_view(p + 1 + name_length, kCoordinatesBytes)};
}

std::uint64_t PlaceSet::Store(const Record& record) {
  const std::uint64_t offset = records_.Allocate(1 + record.name.size() + kCoordinatesBytes);
  char* p = records_.At(offset);
  p[0] = static_cast<char>(record.name.size());
  std::memcpy(p + 1, record.name.data(), record.name.size());
  std::memcpy(p + 1 + record.name.size(), record.coordinates.data(), kCoordinatesBytes);
  return offset;
}

bool PlaceSet::Insert(std::string_view line, std::size_t name_length) {
  // A line of at most 255 bytes guarantees that the name's length fits its single byte, and the
  // second test keeps name and coordinates from overlapping.
  if (line.size() > 255 || name_length + kCoordinatesBytes > line.size()) {
    throw std::length_error("not a place line");
  }
  // The coordinates are taken from the line's end, so the blanks between are neither stored nor
  // compared.
  const Record record{line.substr(0, name_length), line.substr(line.size() - kCoordinatesBytes)};
  const std::uint64_t hash = Hash(record.name, record.coordinates);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) {
      // Offset 0 is stored as 1, because a slot of 0 means empty.
      slots_[i] = Tag(hash) | (Store(record) + 1);
      // Keeping half the slots empty ends every probe; the 32769th line doubles the first 65536
      // slots to 131072.
      if (++count_ * 2 > slots_.size()) Grow();
      return true;
    }
    if (Tag(slot) != Tag(hash)) continue;
    const Record there = RecordAt((slot & kOffsetMask) - 1);
    // Equal tags are only a hint; the bytes decide whether the line is a repeat.
    if (there.name == record.name && there.coordinates == record.coordinates) return false;
  }
}

void PlaceSet::Grow() {
  // Built at twice the size and then swapped, so slots_ becomes the larger, empty table and `old`
  // holds the slots to move.
  std::vector<std::uint64_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0) continue;
    const Record record = RecordAt((slot & kOffsetMask) - 1);
    // The low hash bits that give the position are not in the slot, so they are computed again
    // from the record. No comparison is needed, as the records are already distinct.
    std::size_t i = Hash(record.name, record.coordinates) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void PlaceSet::ForEachSorted(const std::function<void(std::string_view)>& take) {
  // Frees the index before the entries are allocated, so that both are not held at once. Insert
  // cannot follow, having no slots to probe.
  std::vector<std::uint64_t>().swap(slots_);
  struct Entry {
    std::uint64_t prefix;
    std::uint64_t offset;
  };
  std::vector<Entry> entries;
  entries.reserve(count_);
  for (std::size_t chunk = 0; chunk < records_.chunk_count(); ++chunk) {
    for (std::size_t at = 0; at < records_.used(chunk);) {
      const std::uint64_t offset = RecordArena::OffsetOf(chunk, at);
      const Record record = RecordAt(offset);
      entries.push_back({PhoneBookPrefix(record.name), offset});
      // Steps by exactly the size Store allocated; the two must change together, or the walk would
      // read from the middle of a record.
      at += 1 + record.name.size() + kCoordinatesBytes;
    }
  }
  // Differing prefixes settle the order without touching the records; equal ones, as with names
  // that share their first eight letters, need the full comparison.
  std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const Record ra = RecordAt(a.offset);
    const Record rb = RecordAt(b.offset);
    // Equal names have equal blanks after them: their coordinates alone decide.
    return ComparePhoneBook(ra.name, ra.coordinates, rb.name, rb.coordinates) < 0;
  });
  // One buffer serves all lines, so the view given to `take` holds only until it returns.
  std::string line;
  for (const Entry& entry : entries) {
    const Record record = RecordAt(entry.offset);
    line.clear();
    AppendPlaceLine(line, record.name, record.coordinates);
    take(line);
  }
}

}  // namespace mirelka::gazetteer
