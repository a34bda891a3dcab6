// SmallByteList against the std::vector it stands in for: every step of a
// table of edits, across the border between the bytes held inside and those
// on the heap, leaves both holding the same bytes; and a byte list read from
// a file takes what the vector takes, for counts of every kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/block_data.h"
#include "data/data_record.h"
#include "tests/support/record_bytes.h"

namespace {

using tList = SmallByteList<16>;
using tVector = std::vector<std::uint8_t>;

std::string Show(const tList& l) { return ::testing::PrintToString(tVector(l.begin(), l.end())); }

// One edit, made to the list and to the vector alike.
struct Edit {
  const char* name;
  std::function<void(tList&)> list;
  std::function<void(tVector&)> vector;
};

Edit Resize(std::size_t n, std::uint8_t v) {
  return {"resize", [=](tList& l) { l.resize(n, v); }, [=](tVector& x) { x.resize(n, v); }};
}
Edit Assign(std::size_t n, std::uint8_t v) {
  return {"assign", [=](tList& l) { l.assign(n, v); }, [=](tVector& x) { x.assign(n, v); }};
}
Edit Set(std::size_t i, std::uint8_t v) {
  return {"set", [=](tList& l) { l[i] = v; }, [=](tVector& x) { x[i] = v; }};
}
Edit Count() {
  return {"count on",
          [](tList& l) {
            for (std::uint8_t& b : l) b = static_cast<std::uint8_t>(b + 1);
          },
          [](tVector& x) {
            for (std::uint8_t& b : x) b = static_cast<std::uint8_t>(b + 1);
          }};
}
Edit Clear() {
  return {"clear", [](tList& l) { l.clear(); }, [](tVector& x) { x.clear(); }};
}
// A copy or a move of the list through a second one made by `make`.
Edit CopyThrough(std::size_t otherSize) {
  return {"copy",
          [=](tList& l) {
            tList other(otherSize, 9);
            other = l;
            l = tList(other);
          },
          [](tVector&) {}};
}
Edit MoveThrough(std::size_t otherSize) {
  return {"move",
          [=](tList& l) {
            tList other(otherSize, 9);
            other = std::move(l);
            EXPECT_TRUE(l.empty()) << "a list moved from holds nothing";
            tList back(std::move(other));
            EXPECT_TRUE(other.empty());
            l = back;
          },
          [](tVector&) {}};
}

TEST(SmallByteListTest, EveryEditLeavesTheBytesAVectorHolds) {
  // 16 bytes fit inside; 17 and more go to the heap.
  const std::vector<std::vector<Edit>> sequences = {
      {Resize(11, 0), Set(3, 1), Set(10, 255), Resize(16, 7), Resize(17, 8), Set(16, 2), Resize(5, 0), Resize(40, 3)},
      {Assign(11, 0), Assign(37, 1), Assign(3, 4), Resize(16, 5), Resize(0, 0), Resize(1000, 6), Count()},
      {Resize(17, 1), CopyThrough(0), CopyThrough(30), Resize(4, 0), CopyThrough(20), CopyThrough(2), Count()},
      {Resize(11, 2), MoveThrough(0), MoveThrough(30), Resize(100, 3), MoveThrough(5), MoveThrough(200), Count()},
      {Assign(16, 1), Clear(), Resize(3, 2), Assign(17, 3), Clear(), Resize(16, 4), Set(15, 0)},
  };
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    tList list;
    tVector vector;
    for (std::size_t i = 0; i < sequences[s].size(); ++i) {
      const Edit& e = sequences[s][i];
      e.list(list);
      e.vector(vector);
      ASSERT_EQ(list.size(), vector.size()) << "sequence " << s << " step " << i << " (" << e.name << ")";
      EXPECT_TRUE(list == vector) << "sequence " << s << " step " << i << " (" << e.name << "): " << Show(list);
      EXPECT_EQ(list.empty(), vector.empty());
    }
  }
}

TEST(SmallByteListTest, ListsAreEqualExactlyWhenTheirBytesAre) {
  const struct {
    tList a, b;
    bool equal;
  } cases[] = {
      {{}, {}, true},
      {{1, 2, 3}, {1, 2, 3}, true},
      {{1, 2, 3}, {1, 2}, false},
      {{1, 2, 3}, {1, 2, 4}, false},
      {tList(11, 0), tList(11, 0), true},
      {tList(40, 5), tList(40, 5), true},
      {tList(40, 5), tList(39, 5), false},
      {tList(16, 5), tList(17, 5), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << Show(c.a) << " " << Show(c.b);
    EXPECT_EQ(c.b == c.a, c.equal) << Show(c.a) << " " << Show(c.b);
    EXPECT_EQ(c.a == tVector(c.b.begin(), c.b.end()), c.equal) << Show(c.a) << " " << Show(c.b);
  }
  // A list shrunk on the heap and one that never left its own bytes.
  tList shrunk(30, 1);
  shrunk.resize(3);
  EXPECT_TRUE(shrunk == tList({1, 1, 1}));
}

// What ReadByteList leaves in either list type.
struct ReadOutcome {
  bool ok = false;
  bool broken = false;
  std::size_t remaining = 0;
  tVector bytes;
  bool operator==(const ReadOutcome&) const = default;
};

void PrintTo(const ReadOutcome& r, std::ostream* os) {
  *os << (r.ok ? "read" : "failed") << (r.broken ? ", broken, " : ", sound, ") << r.remaining << " left, "
      << ::testing::PrintToString(r.bytes);
}

template <class List>
ReadOutcome ReadInto(List list, const std::string& bytes) {
  DataFile file = DataFile::ForReading(bytes);
  ReadOutcome r;
  r.ok = ReadByteList(list, file);
  r.broken = file.IsBroken();
  r.remaining = file.Remaining();
  r.bytes.assign(list.begin(), list.end());
  return r;
}

TEST(SmallByteListTest, AByteListReadFromAFileIsTheVectorsForEveryCount) {
  auto counted = [](std::int32_t count, int stored) {
    Bytes b;
    b.I32(count);
    for (int i = 0; i < stored; ++i) b.I8(10 + i);
    return b.I32(77).s;  // what follows the list
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"none", counted(0, 0)},
      {"one", counted(1, 1)},
      {"a block's eleven", counted(11, 11)},
      {"as many as fit inside", counted(16, 16)},
      {"one more than fit inside", counted(17, 17)},
      {"a character's thirty-seven", counted(37, 37)},
      {"three hundred", counted(300, 300)},
      {"a negative count", counted(-1, 4)},
      {"more than the file holds", counted(50, 20)},
      {"cut inside the count", std::string("\x05\x00", 2)},
      {"an empty file", std::string()},
  };
  for (const auto& c : cases) {
    for (const tVector& before : {tVector{}, tVector(3, 1), tVector(20, 2)}) {
      tList list;
      list.resize(before.size(), before.empty() ? 0 : before[0]);
      EXPECT_EQ(ReadInto(list, c.bytes), ReadInto(before, c.bytes))
          << c.name << ", " << before.size() << " bytes before";
    }
  }
}

TEST(SmallByteListTest, ALongFlagListIsWrittenBackWhole) {
  // The type's groups fit inside; a file may still give a longer list.
  cBlockData block;
  block.vecInheritFlags.assign(cBlockData::kGroupCount + 30, 1);
  block.vecInheritFlags[40] = 0;
  cBlockData again;
  ASSERT_TRUE(ReadAll(again, Written(block), DATA_VERSION));
  EXPECT_TRUE(again.vecInheritFlags == block.vecInheritFlags) << Show(again.vecInheritFlags);
  EXPECT_EQ(Written(again), Written(block));
}

}  // namespace
