// Places held by geonameid: repeats held once, the best name offered kept, the order kept.
#include "tools/gazetteer/named_places.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirelka::gazetteer {
namespace {

const std::string kHere(18, 'h');
const std::string kThere(18, 't');

struct Taken {
  std::uint32_t id;
  std::string own, chosen, coordinates;
  std::uint32_t note;
  bool operator==(const Taken&) const = default;
};

std::vector<Taken> TakeAll(NamedPlaces& places) {
  std::vector<Taken> out;
  places.TakeAll([&out](const NamedPlaces::Place& p) {
    out.push_back({p.geonameid, std::string(p.own_name), std::string(p.chosen),
                   std::string(p.coordinates), p.note});
  });
  return out;
}

TEST(NamedPlaces, HoldsEachPlaceOnceAndKeepsTheBestNameOffered) {
  NamedPlaces places;
  EXPECT_TRUE(places.Add(7, "Munich", kHere, 0));
  EXPECT_FALSE(places.Add(7, "Munich", kHere, 0));  // the same row again
  EXPECT_TRUE(places.Add(7, "Munich", kThere, 0));  // the same id elsewhere: both named
  EXPECT_TRUE(places.Add(8, "", kHere, 3));         // no own name
  EXPECT_TRUE(places.Add(9, "Rome", kHere, 0));
  EXPECT_EQ(places.size(), 4u);
  EXPECT_TRUE(places.Contains(7));
  EXPECT_TRUE(places.Contains(8));
  EXPECT_FALSE(places.Contains(10));

  places.Offer(7, 2, "Muenchen");
  places.Offer(7, 0, "M\x81nchen");  // a lower rank replaces
  places.Offer(7, 0, "Minga");       // an equal one does not
  places.Offer(7, 3, "Mchn");
  places.Offer(8, 3, "Achtort");
  places.Offer(10, 0, "Nowhere");  // not held: dropped
  EXPECT_EQ(TakeAll(places), (std::vector<Taken>{{7, "Munich", "M\x81nchen", kHere, 0},
                                                 {7, "Munich", "M\x81nchen", kThere, 0},
                                                 {8, "", "Achtort", kHere, 3},
                                                 {9, "Rome", "", kHere, 0}}));
}

// Enough places to grow the index many times and fill several chunks.
TEST(NamedPlaces, ManyPlacesInTheOrderAdded) {
  NamedPlaces places;
  for (std::uint32_t id = 1; id <= 200000; ++id) {
    ASSERT_TRUE(places.Add(id * 7919u, "Place " + std::to_string(id), kHere, id));
  }
  for (std::uint32_t id = 2; id <= 200000; id += 2) places.Offer(id * 7919u, 1, "Even");
  std::uint32_t expected = 1;
  places.TakeAll([&](const NamedPlaces::Place& p) {
    ASSERT_EQ(p.note, expected);
    EXPECT_EQ(p.geonameid, expected * 7919u);
    EXPECT_EQ(p.own_name, "Place " + std::to_string(expected));
    EXPECT_EQ(p.chosen, expected % 2 == 0 ? "Even" : "");
    ++expected;
  });
  EXPECT_EQ(expected, 200001u);
}

}  // namespace
}  // namespace mirelka::gazetteer
