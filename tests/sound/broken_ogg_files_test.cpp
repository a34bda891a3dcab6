// Ogg files that are damaged or merely unusual. The Vox library refuses, as it
// refuses a missing file, every codebook the decoder would take and then fail
// on (no dimensions; code lengths that claim too little or too much of the
// code), in any link of a chain, and a rate too high to resample; it still
// plays every well-formed codebook and every rate up to that.
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <functional>

#include "sound/vox_player.h"
#include "tests/sound/bgm_fixture.h"

namespace {

constexpr int kToneFrames = 4410;
constexpr float kFill = 1000.0f;

// One Ogg packet as the file carries it.
struct Packet {
  std::string bytes;
  ogg_int64_t granule = 0;
};

// Each whole page of the file in turn, as libogg finds them.
void ForEachPage(const std::string& file, const std::function<void(ogg_page&)>& take) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
  std::copy(file.begin(), file.end(), buffer);
  ogg_sync_wrote(&sync, static_cast<long>(file.size()));
  ogg_page page;
  while (ogg_sync_pageout(&sync, &page) == 1) take(page);
  ogg_sync_clear(&sync);
}

std::string PageBytes(const ogg_page& page) {
  return std::string(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len)) +
         std::string(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

std::vector<Packet> ReadPackets(const std::string& file) {
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0);
  std::vector<Packet> packets;
  bool first = true;
  ForEachPage(file, [&](ogg_page& page) {
    if (first) ogg_stream_reset_serialno(&stream, ogg_page_serialno(&page));
    first = false;
    ogg_stream_pagein(&stream, &page);
    ogg_packet packet;
    while (ogg_stream_packetout(&stream, &packet) == 1)
      packets.push_back(
          {std::string(reinterpret_cast<const char*>(packet.packet), static_cast<std::size_t>(packet.bytes)),
           packet.granulepos});
  });
  ogg_stream_clear(&stream);
  return packets;
}

// The file's pages, each as it stands.
std::vector<std::string> Pages(const std::string& file) {
  std::vector<std::string> pages;
  ForEachPage(file, [&](ogg_page& page) { pages.push_back(PageBytes(page)); });
  return pages;
}

// The packets paged again as the encoder pages them: the headers flushed
// ahead of the audio, unless `headersEnd` (the last packet flushed with them)
// takes audio packets onto the setup header's page.
std::string WritePages(const std::vector<Packet>& packets, int serial, std::size_t headersEnd = 2) {
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  std::string file;
  ogg_page page;
  const auto append = [&] { file += PageBytes(page); };
  for (std::size_t i = 0; i < packets.size(); ++i) {
    std::string bytes = packets[i].bytes;
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(bytes.data());
    packet.bytes = static_cast<long>(bytes.size());
    packet.b_o_s = i == 0;
    packet.e_o_s = i + 1 == packets.size();
    packet.granulepos = packets[i].granule;
    packet.packetno = static_cast<ogg_int64_t>(i);
    ogg_stream_packetin(&stream, &packet);
    if (i == headersEnd || i + 1 == packets.size()) {
      while (ogg_stream_flush(&stream, &page)) append();
    } else {
      while (ogg_stream_pageout(&stream, &page)) append();
    }
  }
  ogg_stream_clear(&stream);
  return file;
}

// The setup header's bits after its type and "vorbis", least significant first.
class SetupBits {
 public:
  explicit SetupBits(const std::string& packet) : m_Head(packet.substr(0, 7)) {
    for (std::size_t i = 7 * 8; i < 8 * packet.size(); ++i) m_Bits.push_back(packet[i / 8] >> (i % 8) & 1);
  }
  std::string Packet() const {
    std::string packet = m_Head;
    packet.resize(7 + (m_Bits.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < m_Bits.size(); ++i)
      if (m_Bits[i]) packet[7 + i / 8] = static_cast<char>(packet[7 + i / 8] | 1 << (i % 8));
    return packet;
  }
  std::size_t Size() const { return m_Bits.size(); }
  std::uint32_t Get(std::size_t at, unsigned n) const {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < n; ++i) value |= static_cast<std::uint32_t>(m_Bits.at(at + i)) << i;
    return value;
  }
  void Set(std::size_t at, unsigned n, std::uint32_t value) {
    for (unsigned i = 0; i < n; ++i) m_Bits.at(at + i) = value >> i & 1;
  }
  // Bits [from, to) give way to `with`.
  void Replace(std::size_t from, std::size_t to, const std::vector<bool>& with) {
    m_Bits.erase(m_Bits.begin() + static_cast<std::ptrdiff_t>(from), m_Bits.begin() + static_cast<std::ptrdiff_t>(to));
    m_Bits.insert(m_Bits.begin() + static_cast<std::ptrdiff_t>(from), with.begin(), with.end());
  }

 private:
  std::string m_Head;
  std::vector<bool> m_Bits;
};

void Put(std::vector<bool>& bits, unsigned n, std::uint64_t value) {
  for (unsigned i = 0; i < n; ++i) bits.push_back(value >> i & 1);
}

constexpr std::uint32_t kSync = 0x564342;

// A codebook as the encoder lays out its first and last ones: unordered,
// every entry its 5-bit length, no value table. The first is a floor's (one
// dimension); the last, the second residue's classification book, which the
// decoder divides by its dimensions.
struct Book {
  SetupBits& setup;
  std::size_t at;  // its sync pattern
  std::vector<unsigned> lengths;

  std::size_t Dims() const { return at + 24; }
  std::size_t Entries() const { return at + 40; }
  std::size_t Ordered() const { return at + 64; }
  std::size_t Lengths() const { return at + 66; }
  std::size_t End() const { return Lengths() + 5 * lengths.size() + 4; }
  // The lengths and value table, from the "ordered" flag on, replaced.
  void Rewrite(const std::vector<bool>& body) { setup.Replace(Ordered(), End(), body); }
};

enum class Which { kFirst, kLast };
using Rewrite = std::function<void(Book&)>;

// The first book follows the codebook count; the last begins at the last
// sync pattern of the packet (LaidOutAsExpected tells a chance match).
std::size_t BookAt(const SetupBits& setup, Which which) {
  if (which == Which::kFirst) return 8;  // after the codebook count
  for (std::size_t at = setup.Size() - 24; at > 8; --at)
    if (setup.Get(at, 24) == kSync) return at;
  return 0;
}

bool LaidOutAsExpected(const Book& book) {
  if (book.setup.Get(book.at, 24) != kSync || book.setup.Get(book.Dims(), 16) == 0 ||
      book.setup.Get(book.Ordered(), 2) != 0 || book.End() > book.setup.Size() ||
      book.setup.Get(book.End() - 4, 4) != 0)
    return false;
  std::uint64_t claimed = 0;  // a complete code claims all 2^32 units
  for (unsigned length : book.lengths) claimed += std::uint64_t{1} << (32 - length);
  return claimed == std::uint64_t{1} << 32;
}

// The lengths and value table, from the "ordered" flag on.
std::vector<bool> Unordered(const std::vector<unsigned>& lengths, bool sparse) {
  std::vector<bool> body;
  Put(body, 1, 0);
  Put(body, 1, sparse);
  for (unsigned length : lengths) {
    if (sparse) Put(body, 1, length != 0);
    if (length != 0) Put(body, 5, length - 1);
  }
  return body;
}
// `runs[i]` entries of length first + i, and the entry count they make.
std::vector<bool> Ordered(Book& book, unsigned first, const std::vector<std::uint32_t>& runs) {
  std::uint32_t entries = 0;
  for (std::uint32_t run : runs) entries += run;
  book.setup.Set(book.Entries(), 24, entries);
  std::vector<bool> body;
  Put(body, 1, 1);
  Put(body, 5, first - 1);
  for (std::uint32_t run : runs) {
    unsigned bits = 0;
    for (std::uint32_t left = entries; left; left >>= 1) ++bits;
    Put(body, bits, run);
    entries -= run;
  }
  return body;
}
std::vector<bool> NoValues(std::vector<bool> body) {
  Put(body, 4, 0);
  return body;
}
// A table of the given type and `values` 3-bit values.
std::vector<bool> Values(std::vector<bool> body, unsigned type, std::uint64_t values) {
  Put(body, 4, type);
  Put(body, 64, 0x0123456789ABCDEFull);  // minimum and delta
  Put(body, 4, 3 - 1);
  Put(body, 1, 0);
  for (std::uint64_t v = 0; v < values; ++v) Put(body, 3, v % 8);
  return body;
}

// The tone with one codebook rewritten, paged as stream `serial`.
std::string RewrittenTone(Which which, const Rewrite& rewrite, int serial = 1) {
  std::vector<Packet> packets = ReadPackets(ToneOgg(kToneFrames, 44100));
  SetupBits setup(packets.at(2).bytes);
  Book book{setup, BookAt(setup, which), {}};
  const std::uint32_t entries = setup.Get(book.Entries(), 24);
  for (std::uint32_t e = 0; e < entries && book.Lengths() + 5 * e + 5 <= setup.Size(); ++e)
    book.lengths.push_back(setup.Get(book.Lengths() + 5 * e, 5) + 1);
  if (book.lengths.size() != entries || !LaidOutAsExpected(book)) {
    ADD_FAILURE() << "the encoder's codebooks are no longer laid out as this fixture expects";
    return {};
  }
  rewrite(book);
  packets.at(2).bytes = setup.Packet();
  return WritePages(packets, serial);
}
std::string Untouched(int serial = 1) {
  return RewrittenTone(
      Which::kFirst, [](Book&) {}, serial);
}

// The tone with the rate field of its identification header replaced.
std::string ToneClaimingRate(std::uint32_t rate, int serial = 1) {
  std::vector<Packet> packets = ReadPackets(ToneOgg(kToneFrames, 44100));
  for (std::size_t i = 0; i < 4; ++i) packets.at(0).bytes.at(12 + i) = static_cast<char>(rate >> (8 * i));
  return WritePages(packets, serial);
}

// One entry's code one bit longer or shorter than the encoder made it.
Rewrite ShiftedLength(int by) {
  return [by](Book& book) {
    const auto longest = std::max_element(book.lengths.begin(), book.lengths.end());
    const auto e = static_cast<std::size_t>(longest - book.lengths.begin());
    book.setup.Set(book.Lengths() + 5 * e, 5, static_cast<std::uint32_t>(static_cast<int>(book.lengths[e]) - 1 + by));
  };
}
Rewrite NoDimensions() {
  return [](Book& book) { book.setup.Set(book.Dims(), 16, 0); };
}
Rewrite LoneEntry(unsigned length) {
  return [length](Book& book) {
    book.setup.Set(book.Entries(), 24, 1);
    book.Rewrite(NoValues(Unordered({length}, false)));
  };
}

// A mono piece of several pages at the output's rate.
std::string SweptOgg() {
  constexpr int kFrames = 30000;
  std::vector<float> samples(kFrames);
  for (int i = 0; i < kFrames; ++i)
    samples[static_cast<std::size_t>(i)] = 0.3f + 0.2f * std::sin(0.05f * static_cast<float>(i)) +
                                           0.1f * std::sin(0.001f * static_cast<float>(i) * static_cast<float>(i));
  std::string bytes;
  EncodeOggVorbis(samples, 1, 44100, 0.4f, bytes);
  return bytes;
}

// Every audio page's granule position `by` frames lower: the first page
// then holds more frames than its position counts, as a file that starts
// with a trim does.
std::string StartTrimmed(const std::string& file, ogg_int64_t by) {
  std::vector<Packet> packets = ReadPackets(file);
  for (std::size_t i = 3; i < packets.size(); ++i)
    if (packets[i].granule != -1) packets[i].granule -= by;
  return WritePages(packets, 1);
}

// Each frame's first channel as vorbisfile decodes the file from a fresh
// open, to its end or its first damage.
std::vector<float> VorbisfileDecode(const std::string& path) {
  OggVorbis_File file;
  std::vector<float> frames;
  if (ov_fopen(path.c_str(), &file) != 0) return frames;
  float** pcm = nullptr;
  int section = 0;
  for (long n; (n = ov_read_float(&file, &pcm, 1024, &section)) > 0;) frames.insert(frames.end(), pcm[0], pcm[0] + n);
  ov_clear(&file);
  return frames;
}

class BrokenOggFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeMusicOutput::rate = 44100;
    ASSERT_EQ(vox.LoadDll(BuiltLibraryFolder(), FakeMusicOutput::Host()), 1);
    ASSERT_EQ(vox.CreatePlayers(1), 1);
  }
  void TearDown() override { vox.Release(); }

  int Start(const std::string& name, bool loop) {
    cBgmEntry entry;
    entry.SetPath(name);
    return vox.Play(0, &entry, loop, 100);
  }
  // The piece written as piece.ogg and played for `frames`.
  std::vector<float> Play(const std::string& bytes, bool loop, int frames, int& result) {
    WriteText(game.File("piece.ogg"), bytes);
    result = Start("piece.ogg", loop);
    return FakeMusicOutput::Pull(frames, kFill);
  }
  // The file as vorbisfile decodes it from a fresh open.
  std::vector<float> Decoded(const std::string& bytes) {
    WriteText(game.File("reference.ogg"), bytes);
    return VorbisfileDecode(game.File("reference.ogg"));
  }
  // A mono piece decoded as `decoded`, at the output's rate, as the pull
  // holds it when played over and over for `frames`.
  static std::vector<float> Passes(const std::vector<float>& decoded, std::size_t frames) {
    std::vector<float> out(2 * frames, kFill);
    for (std::size_t f = 0; f < frames && !decoded.empty(); ++f)
      out[2 * f] = out[2 * f + 1] = kFill + decoded[f % decoded.size()];
    return out;
  }
  static bool Silent(const std::vector<float>& out) { return WrittenFrames(out) == 0; }
  static int WrittenFrames(const std::vector<float>& out) {
    int n = 0;
    while (2 * static_cast<std::size_t>(n) < out.size() && out[2 * static_cast<std::size_t>(n)] != kFill) ++n;
    return n;
  }

  ScopedGameFolder game;
  cVoxPlayer vox;
};

// Each is looped for three passes: a decoder gone wrong fails on its second
// pass at the latest.
TEST_F(BrokenOggFilesTest, CodebooksTheDecoderWouldFailOnAreRefusedAsAMissingFileIs) {
  const struct {
    const char* name;
    std::function<std::string()> file;
  } cases[] = {
      {"the first book without dimensions", [] { return RewrittenTone(Which::kFirst, NoDimensions()); }},
      {"the last book without dimensions", [] { return RewrittenTone(Which::kLast, NoDimensions()); }},
      {"a codeword left unclaimed", [] { return RewrittenTone(Which::kLast, ShiftedLength(+1)); }},
      {"a codeword claimed twice", [] { return RewrittenTone(Which::kLast, ShiftedLength(-1)); }},
      {"a codeword left unclaimed in the first book", [] { return RewrittenTone(Which::kFirst, ShiftedLength(+1)); }},
      {"a lone entry with a 2-bit code", [] { return RewrittenTone(Which::kFirst, LoneEntry(2)); }},
      {"ordered runs that leave code unclaimed",
       [] { return RewrittenTone(Which::kFirst, [](Book& b) {
              b.Rewrite(NoValues(Ordered(b, 3, {7, 1})));
            }); }},
      {"the second link of a chain", [] { return Untouched(1) + RewrittenTone(Which::kLast, ShiftedLength(-1), 2); }},
  };
  const int missing = Start("missing.ogg", true);
  ASSERT_EQ(missing, 0);
  for (const auto& c : cases) {
    int result = -1;
    EXPECT_TRUE(Silent(Play(c.file(), true, 3 * kToneFrames, result))) << c.name;
    EXPECT_EQ(result, missing) << c.name;
    EXPECT_EQ(vox.CurrentSlot(), -1) << c.name;
  }
}

// The first book picks entries only, so any layout of the same lengths, with
// any value table, decodes to the same samples.
TEST_F(BrokenOggFilesTest, EveryLayoutOfTheSameCodebookPlaysAsTheEncoderWroteIt) {
  int result = 0;
  const std::vector<float> encoded = Play(ToneOgg(kToneFrames, 44100), true, 3 * kToneFrames, result);
  ASSERT_EQ(result, 1);
  ASSERT_NE(encoded.back(), kFill) << "three whole passes";
  const struct {
    const char* name;
    Rewrite rewrite;
  } cases[] = {
      {"paged again only", [](Book&) {}},
      {"sparse, every entry used", [](Book& b) { b.Rewrite(NoValues(Unordered(b.lengths, true))); }},
      {"a lattice table (one value per entry in one dimension)",
       [](Book& b) { b.Rewrite(Values(Unordered(b.lengths, false), 1, b.lengths.size())); }},
      {"a table of every entry's values",
       [](Book& b) { b.Rewrite(Values(Unordered(b.lengths, false), 2, b.lengths.size())); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Play(RewrittenTone(Which::kFirst, c.rewrite), true, 3 * kToneFrames, result), encoded) << c.name;
    EXPECT_EQ(result, 1) << c.name;
  }
}

// Other complete codes change the samples, not the piece's length.
TEST_F(BrokenOggFilesTest, AnyOtherCompleteCodeOpensAndPlaysItsLength) {
  const struct {
    const char* name;
    Which which;
    Rewrite rewrite;
  } cases[] = {
      {"ordered, 8 entries of 3 bits", Which::kFirst, [](Book& b) { b.Rewrite(NoValues(Ordered(b, 3, {8}))); }},
      {"ordered, 6 of 3 bits and 4 of 4", Which::kFirst,
       [](Book& b) {
         b.Rewrite(NoValues(Ordered(b, 3, {6, 4})));
       }},
      {"a lone entry with the 1-bit code", Which::kFirst, LoneEntry(1)},
      {"sparse, no entry used", Which::kFirst,
       [](Book& b) { b.Rewrite(NoValues(Unordered(std::vector<unsigned>(b.lengths.size(), 0), true))); }},
      {"classes in 64 entries of 6 bits", Which::kLast, [](Book& b) { b.Rewrite(NoValues(Ordered(b, 6, {64}))); }},
  };
  for (const auto& c : cases) {
    int result = 0;
    const std::vector<float> out = Play(RewrittenTone(c.which, c.rewrite), false, kToneFrames + 1, result);
    EXPECT_EQ(result, 1) << c.name;
    EXPECT_NE(out[2 * (kToneFrames - 1)], kFill) << c.name << ": the last frame plays";
    EXPECT_EQ(out[2 * kToneFrames], kFill) << c.name << ": and nothing after it";
  }
}

TEST_F(BrokenOggFilesTest, AChainOfSoundLinksPlaysBothInTurn) {
  int result = 0;
  const std::vector<float> once = Play(Untouched(1), false, kToneFrames, result);
  ASSERT_EQ(result, 1);
  const std::vector<float> chain = Play(Untouched(1) + Untouched(2), false, 2 * kToneFrames + 1, result);
  ASSERT_EQ(result, 1);
  const auto half = static_cast<std::ptrdiff_t>(once.size());
  EXPECT_EQ(std::vector<float>(chain.begin(), chain.begin() + half), once);
  EXPECT_EQ(std::vector<float>(chain.begin() + half, chain.begin() + 2 * half), once) << "the second link";
  EXPECT_EQ(chain.back(), kFill);
}

// Each link of a chain is resampled at its own rate and in its own channels:
// a link at the output's rate plays each frame as it stands, one at half of
// it each frame twice (as it stands, then halfway to the next). Pulled in
// pieces, so that frames behind the position are dropped on the way.
TEST_F(BrokenOggFilesTest, EachLinkOfAChainPlaysAtItsOwnRate) {
  const auto stereo = [](int serial) {
    std::vector<float> samples;
    for (int i = 0; i < kToneFrames; ++i)
      samples.insert(samples.end(), {0.3f + 0.2f * std::sin(0.05f * static_cast<float>(i)), 0.6f});
    std::string bytes;
    EncodeOggVorbis(samples, 2, 44100, 0.4f, bytes);
    return WritePages(ReadPackets(bytes), serial);
  };
  const auto tone = [](int rate, int serial) { return WritePages(ReadPackets(ToneOgg(kToneFrames, rate)), serial); };
  const struct {
    const char* name;
    std::string first, second;
    int firstRepeat, secondRepeat;  // output frames per decoded frame
  } cases[] = {
      {"44.1 kHz, then 22.05 kHz", tone(44100, 1), tone(22050, 2), 1, 2},
      {"22.05 kHz, then 44.1 kHz", tone(22050, 1), tone(44100, 2), 2, 1},
      {"stereo, then mono at 22.05 kHz", stereo(1), tone(22050, 2), 1, 2},
  };
  for (const auto& c : cases) {
    const std::vector<float> first = Decoded(c.first);
    const std::vector<float> second = Decoded(c.second);
    WriteText(game.File("chain.ogg"), c.first + c.second);
    ASSERT_EQ(Start("chain.ogg", false), 1) << c.name;
    std::vector<float> out;
    for (int piece = 0; piece < 20; ++piece) {
      const std::vector<float> pulled = FakeMusicOutput::Pull(1000, kFill);
      out.insert(out.end(), pulled.begin(), pulled.end());
    }
    const std::size_t firstFrames = first.size() * static_cast<std::size_t>(c.firstRepeat);
    const std::size_t secondFrames = second.size() * static_cast<std::size_t>(c.secondRepeat);
    EXPECT_EQ(WrittenFrames(out), static_cast<int>(firstFrames + secondFrames)) << c.name;
    const auto at = [&](std::size_t frame, std::size_t channel) { return out.at(2 * frame + channel); };
    for (std::size_t f = 0; f < first.size(); ++f)
      ASSERT_EQ(at(f * static_cast<std::size_t>(c.firstRepeat), 0), kFill + first[f]) << c.name << ", frame " << f;
    for (std::size_t f = 0; f < second.size(); ++f)
      for (std::size_t channel = 0; channel < 2; ++channel)
        ASSERT_EQ(at(firstFrames + f * static_cast<std::size_t>(c.secondRepeat), channel), kFill + second[f])
            << c.name << ", the second link's frame " << f;
  }
}

// Each output frame steps over rate / 44100 decoded frames.
TEST_F(BrokenOggFilesTest, AFileOfSeveralTimesTheOutputRatePlaysToItsLastFrame) {
  int result = 0;
  const std::vector<float> out = Play(ToneOgg(4 * 8820 + 3, 4 * 44100), false, 8830, result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(WrittenFrames(out), 8821) << "frames 0, 4, ... 35280 of 35283";
}

TEST_F(BrokenOggFilesTest, ARateBeyondWhatTheMixerCanFollowIsRefused) {
  const struct {
    std::uint32_t rate;
    int result;
    int frames;
  } cases[] = {{16 * 44100, 1, (kToneFrames + 15) / 16}, {16 * 44100 + 1, 0, 0}, {0xFFFFA9DE, 0, 0}};
  for (const auto& c : cases) {
    int result = -1;
    EXPECT_EQ(WrittenFrames(Play(ToneClaimingRate(c.rate), false, kToneFrames, result)), c.frames) << c.rate;
    EXPECT_EQ(result, c.result) << c.rate;
    EXPECT_EQ(vox.CurrentSlot(), c.result - 1) << c.rate;
  }
  // Every link is resampled at its own rate, so a later one's counts too.
  int result = -1;
  EXPECT_TRUE(Silent(Play(Untouched(1) + ToneClaimingRate(16 * 44100 + 1, 2), false, kToneFrames, result)));
  EXPECT_EQ(result, 0) << "a later link beyond what the mixer can follow";
}

// The decoder refuses a chain whose later link is not a whole Vorbis stream,
// or whose headers it does not find within 64 KiB of the page before, and
// loses that link's memory as it does (the sanitized run finds it): such a
// file is refused before the decoder sees it.
TEST_F(BrokenOggFilesTest, AChainWithALaterLinkTheDecoderRefusesIsRefusedAsAMissingFileIs) {
  const struct {
    const char* name;
    std::function<std::string()> link;
  } cases[] = {
      {"a stream of another codec",
       [] {
         return WritePages({{"not a header of this codec", 0}}, 3);
       }},
      {"headers cut short", [] { return Pages(Untouched(2)).at(0); }},
      {"an identification header of rate 0", [] { return ToneClaimingRate(0, 2); }},
      {"headers 64 KiB of other bytes apart",
       [] {
         const std::vector<std::string> pages = Pages(Untouched(2));
         return pages.at(0) + std::string(64 * 1024, '\0') + pages.at(1) + pages.at(2);
       }},
  };
  int result = -1;
  for (const auto& c : cases) {
    EXPECT_TRUE(Silent(Play(Untouched(1) + c.link(), false, kToneFrames, result))) << c.name;
    EXPECT_EQ(result, 0) << c.name;
  }
  EXPECT_FALSE(Silent(Play(Untouched(1) + Untouched(2), false, kToneFrames, result))) << "a whole chain plays";
  const std::vector<std::string> pages = Pages(Untouched(2));
  const std::string within = pages.at(0) + std::string(64 * 1024 - 1, '\0') + pages.at(1) + pages.at(2);
  EXPECT_EQ(WrittenFrames(Play(Untouched(1) + within, false, 2 * kToneFrames + 1, result)), 2 * kToneFrames)
      << "both links play with their headers a byte less apart";
}

// Every pass, the first and each loop, plays what vorbisfile decodes from a
// fresh open: its own decoding starts at the first page after the headers
// (audio packets paged with the setup header are left out), trims what the
// first page's granule position says, and leaves out a piece's only audio
// page where another stream's page and damage come before it. Going back
// to the start must not take up again the page the decoder's read buffer
// has moved a copy of the setup page over (its stated body no longer
// matches its segments, and libogg then copies a negative length).
TEST_F(BrokenOggFilesTest, EveryPassPlaysWhatVorbisfileDecodesFromAFreshOpen) {
  const auto anotherStreamsPageBeforeDamage = [] {
    const std::vector<std::string> own = Pages(Untouched(1));
    const std::vector<std::string> other = Pages(Untouched(2));
    std::string damaged = own.at(1);
    damaged.back() = static_cast<char>(damaged.back() ^ 1);  // its checksum fails
    return own.at(0) + own.at(1) + other.at(2) + damaged + own.at(2);
  };
  const struct {
    const char* name;
    std::function<std::string()> file;
    std::size_t decodedFrames;
  } cases[] = {
      {"two audio packets on the setup header's page",
       [] { return WritePages(ReadPackets(ToneOgg(kToneFrames, 44100)), 1, 4); }, 4096},
      {"the first audio page's position 3000 frames short", [] { return StartTrimmed(SweptOgg(), 3000); }, 29872},
      {"the untouched pages of that piece", [] { return StartTrimmed(SweptOgg(), 0); }, 30000},
      {"another stream's page and damage before the only audio page", anotherStreamsPageBeforeDamage, 0},
  };
  for (const auto& c : cases) {
    const std::string file = c.file();
    const std::vector<float> decoded = Decoded(file);
    ASSERT_EQ(decoded.size(), c.decodedFrames) << c.name << ": the fixture is what this test expects";
    const std::size_t frames = 3 * std::max<std::size_t>(decoded.size(), kToneFrames);
    int result = 0;
    EXPECT_EQ(Play(file, true, static_cast<int>(frames), result), Passes(decoded, frames)) << c.name;
    EXPECT_EQ(result, 1) << c.name;
  }
}

}  // namespace
