// A packed store of distinct lines with an open-addressing index of repeats.
#include "tools/gazetteer/place_set.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tools/gazetteer/phone_book_order.hpp"

namespace mirelka::gazetteer {

namespace {

constexpr std::size_t kChunkBits = 20;
constexpr std::size_t kChunkBytes = std::size_t{1} << kChunkBits;
// A slot holds the record's offset + 1 in its low 40 bits and 24 bits of its hash above,
// so that most lookups decide without touching the record.
constexpr int kOffsetBits = 40;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;

std::uint64_t Hash(std::string_view bytes) {
  std::uint64_t h = 0x9E3779B97F4A7C15u ^ bytes.size();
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
  h ^= h >> 29;
  h *= 0xFF51AFD7ED558CCDu;
  return h ^ (h >> 32);
}

std::uint64_t Tag(std::uint64_t hash) { return hash & ~kOffsetMask; }

}  // namespace

PlaceSet::PlaceSet() : slots_(std::size_t{1} << 16, 0) {}

PlaceSet::~PlaceSet() = default;

PlaceSet::Record PlaceSet::RecordAt(std::uint64_t offset) const {
  const char* p = chunks_[offset >> kChunkBits].get() + (offset & (kChunkBytes - 1));
  const auto line_length = static_cast<std::uint8_t>(p[0]);
  const auto name_length = static_cast<std::uint8_t>(p[1]);
  return {std::string_view(p + 2, line_length), std::string_view(p + 2, name_length)};
}

std::uint64_t PlaceSet::Store(std::string_view line, std::size_t name_length) {
  const std::size_t need = line.size() + 2;
  if (chunks_.empty() || chunk_used_.back() + need > kChunkBytes) {
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkBytes));
    chunk_used_.push_back(0);
  }
  const std::size_t chunk = chunks_.size() - 1;
  char* p = chunks_[chunk].get() + chunk_used_[chunk];
  p[0] = static_cast<char>(line.size());
  p[1] = static_cast<char>(name_length);
  std::memcpy(p + 2, line.data(), line.size());
  const std::uint64_t offset = (std::uint64_t{chunk} << kChunkBits) | chunk_used_[chunk];
  chunk_used_[chunk] += need;
  return offset;
}

bool PlaceSet::Insert(std::string_view line, std::size_t name_length) {
  if (line.size() > 255 || name_length > line.size()) {
    throw std::length_error("place line over 255 bytes");
  }
  const std::uint64_t hash = Hash(line);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) {
      slots_[i] = Tag(hash) | (Store(line, name_length) + 1);
      if (++count_ * 2 > slots_.size()) Grow();
      return true;
    }
    if (Tag(slot) == Tag(hash) && RecordAt((slot & kOffsetMask) - 1).line == line) return false;
  }
}

void PlaceSet::Grow() {
  std::vector<std::uint64_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0) continue;
    const std::uint64_t hash = Hash(RecordAt((slot & kOffsetMask) - 1).line);
    std::size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void PlaceSet::ForEachSorted(const std::function<void(std::string_view)>& take) {
  std::vector<std::uint64_t>().swap(slots_);
  std::vector<std::uint64_t> offsets;
  offsets.reserve(count_);
  for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
    for (std::size_t at = 0; at < chunk_used_[chunk];) {
      offsets.push_back((std::uint64_t{chunk} << kChunkBits) | at);
      at += 2 + std::size_t{static_cast<std::uint8_t>(chunks_[chunk][at])};
    }
  }
  std::sort(offsets.begin(), offsets.end(), [this](std::uint64_t a, std::uint64_t b) {
    const Record ra = RecordAt(a);
    const Record rb = RecordAt(b);
    return ComparePhoneBook(ra.line, ra.name, rb.line, rb.name) < 0;
  });
  for (const std::uint64_t offset : offsets) take(RecordAt(offset).line);
}

}  // namespace mirelka::gazetteer
