// The word-at-a-time scan of stored strings against the plain one, and the
// carriage returns a record's strings lose when they are read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/data_record.h"
#include "data/text_scan.h"
#include "tests/support/record_bytes.h"

namespace {

// Bytes next to the zero and the CR, and bytes whose high bit is set, are
// where a word test would go wrong.
constexpr char kFills[] = {'a', '\x01', '\x0C', '\x0E', '\x7F', '\x80', '\x8D', '\xFF'};

TEST(TextScanTest, TheScanGivesWhatThePlainOneGives) {
  // Every length to three words and more, every place of a zero and of a CR
  // (or none), at every offset from a word's start.
  std::vector<char> buffer(64 + 8);
  for (std::size_t offset = 0; offset < 8; ++offset)
    for (char fill : kFills)
      for (std::size_t n = 0; n <= 40; ++n)
        for (std::size_t zero = 0; zero <= n; ++zero)
          for (std::size_t cr = 0; cr <= n; ++cr) {
            char* text = buffer.data() + offset;
            std::fill(buffer.begin(), buffer.end(), fill);
            if (cr < n) text[cr] = '\r';
            if (zero < n) text[zero] = '\0';  // over the CR where they meet
            for (const bool crBefore : {false, true}) {
              bool fast = crBefore, plain = crBefore;
              const std::size_t length = ScanText(text, n, fast);
              ASSERT_EQ(length, ScanTextReference(text, n, plain))
                  << "n " << n << " zero " << zero << " cr " << cr << " offset " << offset << " fill " << int(fill);
              ASSERT_EQ(fast, plain) << "n " << n << " zero " << zero << " cr " << cr << " offset " << offset;
            }
          }
}

TEST(TextScanTest, TextsWithManyZerosAndCRsScanAsThePlainOne) {
  const std::string texts[] = {
      std::string("\r\r\r\r\r\r\r\r\r\0", 10),       std::string("abcdefg\0hijklmn\r", 16),
      std::string("abcdefghijklmno\r\0", 17),        std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16),
      std::string("line one\r\nline two\r\n\0", 21), std::string(100, 'x') + std::string("\r", 1),
  };
  for (const std::string& t : texts) {
    bool fast = false, plain = false;
    EXPECT_EQ(ScanText(t.data(), t.size(), fast), ScanTextReference(t.data(), t.size(), plain))
        << ::testing::PrintToString(t);
    EXPECT_EQ(fast, plain) << ::testing::PrintToString(t);
  }
}

// Two strings; the file may give fewer.
struct TwoStrings : cDataRecord {
  std::int32_t nValue = 0;
  std::string strFirst;
  std::string strSecond;
  TwoStrings() { UseLayout(g_nDataVersion); }
  void RegisterFields(std::int32_t) override {
    ClearLayout();
    AddInt(&nValue);
    AddStringField(strFirst);
    AddStringField(strSecond);
  }
};

TEST(TextScanTest, EveryStringOfARecordLosesItsCRsWhetherTheFileGaveItOrNot) {
  const struct {
    const char* name;
    std::vector<std::string> stored;
    const char* first;  // the strings before the read
    const char* second;
    const char* firstAfter;
    const char* secondAfter;
  } cases[] = {
      {"both without", {"ab", "cd"}, "x\r", "y\r", "ab", "cd"},
      {"the first with", {"a\r\nb", "cd"}, "", "", "a\nb", "cd"},
      {"the second with", {"ab", "c\rd\r"}, "", "", "ab", "cd"},
      {"one given, the kept one with", {"ab"}, "", "k\r\ne\rpt", "ab", "k\nept"},
      {"one given with, the kept one with", {"a\rb"}, "", "k\r", "ab", "k"},
      {"none given", {}, "o\rne", "t\rwo", "one", "two"},
      {"an empty one given", {""}, "f\r", "s\r", "", "s"},
      {"cut at a zero before the CR", {std::string("ab\0\r", 4)}, "", "", "ab", ""},
  };
  for (const std::int32_t strip : {1, 0}) {
    g_bStripCR = strip;
    for (const auto& c : cases) {
      Bytes b;
      b.I32(1).I32(5).I32(static_cast<std::int32_t>(c.stored.size()));
      for (const std::string& s : c.stored) b.Str(s);
      TwoStrings r;
      r.strFirst = c.first;
      r.strSecond = c.second;
      ASSERT_TRUE(ReadAll(r, b.s, DATA_VERSION)) << c.name;
      if (strip) {
        EXPECT_EQ(r.strFirst, c.firstAfter) << c.name;
        EXPECT_EQ(r.strSecond, c.secondAfter) << c.name;
      } else {
        // Nothing stripped: what the file gave, else what was there.
        const std::string given[2] = {c.stored.size() > 0 ? c.stored[0].c_str() : c.first,
                                      c.stored.size() > 1 ? c.stored[1].c_str() : c.second};
        EXPECT_EQ(r.strFirst, given[0]) << c.name << " unstripped";
        EXPECT_EQ(r.strSecond, given[1]) << c.name << " unstripped";
      }
    }
  }
  g_bStripCR = 1;
}

}  // namespace
