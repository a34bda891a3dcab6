#include "platform/vox/library/vorbis_setup_check.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The setup header's fields, least significant bit first.
class BitReader {
 public:
  BitReader(const unsigned char* data, std::size_t bytes)
      : m_pData(data), m_nBits(8 * static_cast<std::uint64_t>(bytes)) {}

  // Up to 32 bits; past the end it fails and gives 0.
  std::uint32_t Read(unsigned bits) {
    if (bits > Left()) {
      Skip(bits);
      return 0;
    }
    std::uint32_t value = 0;
    for (unsigned i = 0; i < bits; ++i, ++m_nAt)
      value |= static_cast<std::uint32_t>(m_pData[m_nAt >> 3] >> (m_nAt & 7) & 1u) << i;
    return value;
  }
  void Skip(std::uint64_t bits) {
    if (bits > Left()) {
      m_bFailed = true;
      m_nAt = m_nBits;
    } else {
      m_nAt += bits;
    }
  }
  std::uint64_t Left() const { return m_nBits - m_nAt; }
  bool Failed() const { return m_bFailed; }

 private:
  const unsigned char* m_pData;
  std::uint64_t m_nBits;
  std::uint64_t m_nAt = 0;
  bool m_bFailed = false;
};

unsigned BitsFor(std::uint32_t value) {
  unsigned bits = 0;
  for (; value; value >>= 1) ++bits;
  return bits;
}

// The code space the used entries' codeword lengths claim, counted in units
// of the longest codeword (32 bits): the lengths describe a working code
// only when they claim all of it, neither more nor less.
class CodeSpace {
 public:
  void Claim(unsigned length, std::uint32_t entries = 1) {
    m_nClaimed += entries * (kWhole >> length);
    m_nUsed += entries;
    m_nLength = length;
  }
  bool Complete() const {
    // No used entry builds no code; a lone entry may have the 1-bit code to itself.
    if (m_nUsed == 0 || (m_nUsed == 1 && m_nLength == 1)) return true;
    return m_nClaimed == kWhole;
  }

 private:
  static constexpr std::uint64_t kWhole = std::uint64_t{1} << 32;
  std::uint64_t m_nClaimed = 0;  // at most 2^24 entries of 2^31 each
  std::uint64_t m_nUsed = 0;
  unsigned m_nLength = 0;
};

// Every entry its length, or (sparse) a flag first and unused entries none.
bool ReadUnorderedLengths(BitReader& bits, std::uint32_t entries, CodeSpace& space) {
  const bool sparse = bits.Read(1) != 0;
  if (entries > bits.Left()) return false;  // each entry takes a bit at least
  for (std::uint32_t e = 0; e < entries && !bits.Failed(); ++e)
    if (!sparse || bits.Read(1)) space.Claim(bits.Read(5) + 1);
  return !bits.Failed();
}

// Runs of entries, each run one bit longer than the last.
bool ReadOrderedLengths(BitReader& bits, std::uint32_t entries, CodeSpace& space) {
  unsigned length = bits.Read(5) + 1;
  for (std::uint32_t e = 0; e < entries; ++length) {
    const std::uint32_t run = bits.Read(BitsFor(entries - e));
    if (bits.Failed() || length > 32 || run > entries - e) return false;
    if (run > 0) space.Claim(length, run);
    e += run;
  }
  return true;
}

bool PowerAtMost(std::uint64_t base, std::uint32_t exponent, std::uint64_t limit) {
  std::uint64_t power = 1;
  for (std::uint32_t i = 0; i < exponent; ++i) {
    power *= base;  // both at most 2^24 + 1: no overflow
    if (power > limit) return false;
  }
  return true;
}

// The values of a lattice table: the largest r with r^dimensions <= entries.
std::uint64_t LatticeValues(std::uint32_t entries, std::uint32_t dimensions) {
  auto r = static_cast<std::uint64_t>(std::floor(std::pow(static_cast<double>(entries), 1.0 / dimensions)));
  while (r > 0 && !PowerAtMost(r, dimensions, entries)) --r;
  while (PowerAtMost(r + 1, dimensions, entries)) ++r;
  return r;
}

// Type 0 has no table; 1 a lattice and 2 one value per entry and dimension,
// each table after its minimum, delta, value width and sequence flag.
bool SkipValueTable(BitReader& bits, std::uint32_t entries, std::uint32_t dimensions) {
  const std::uint32_t type = bits.Read(4);
  if (type == 0) return !bits.Failed();
  if (type > 2) return false;
  bits.Skip(64);
  const std::uint32_t valueBits = bits.Read(4) + 1;
  bits.Skip(1);
  const std::uint64_t values = type == 1 ? LatticeValues(entries, dimensions) : std::uint64_t{entries} * dimensions;
  bits.Skip(values * valueBits);  // at most 2^40 values of 16 bits
  return !bits.Failed();
}

bool CodebookUsable(BitReader& bits) {
  constexpr std::uint32_t kSync = 0x564342;
  if (bits.Read(24) != kSync) return false;
  const std::uint32_t dimensions = bits.Read(16);
  const std::uint32_t entries = bits.Read(24);
  if (bits.Failed() || dimensions == 0) return false;
  CodeSpace space;
  const bool read =
      bits.Read(1) ? ReadOrderedLengths(bits, entries, space) : ReadUnorderedLengths(bits, entries, space);
  return read && space.Complete() && SkipValueTable(bits, entries, dimensions);
}

// A Vorbis header packet begins with its type and "vorbis".
constexpr std::size_t kHeaderBytes = 7;
bool IsHeader(const unsigned char* data, std::size_t bytes, unsigned char type) {
  const unsigned char header[kHeaderBytes] = {type, 'v', 'o', 'r', 'b', 'i', 's'};
  return bytes >= kHeaderBytes && std::memcmp(data, header, kHeaderBytes) == 0;
}

// The three headers as the decoder reads them.
class DecoderHeaders {
 public:
  DecoderHeaders() {
    vorbis_info_init(&m_Info);
    vorbis_comment_init(&m_Comment);
  }
  ~DecoderHeaders() {
    vorbis_comment_clear(&m_Comment);
    vorbis_info_clear(&m_Info);
  }
  DecoderHeaders(const DecoderHeaders&) = delete;
  DecoderHeaders& operator=(const DecoderHeaders&) = delete;

  bool Take(ogg_packet& packet) { return vorbis_synthesis_headerin(&m_Info, &m_Comment, &packet) == 0; }

 private:
  vorbis_info m_Info;
  vorbis_comment m_Comment;
};

// One logical stream from its first page up to its setup header.
class HeaderWatch {
 public:
  explicit HeaderWatch(int serial) : m_nSerial(serial) { ogg_stream_init(&m_State, serial); }
  ~HeaderWatch() { ogg_stream_clear(&m_State); }
  HeaderWatch(const HeaderWatch&) = delete;
  HeaderWatch& operator=(const HeaderWatch&) = delete;

  int Serial() const { return m_nSerial; }
  bool Watching() const { return m_bWatching; }
  // A Vorbis stream: its first packet is an identification header.
  bool Vorbis() const { return m_Headers != nullptr; }
  // A chain may begin the same serial number again.
  void Restart() {
    ogg_stream_reset_serialno(&m_State, m_nSerial);
    m_nPackets = 0;
    m_bWatching = true;
    m_Headers.reset();
  }
  // False when the page brings a header the decoder would refuse, a setup
  // header it could not use, or a gap among a Vorbis stream's headers.
  bool Take(ogg_page& page) {
    if (ogg_stream_pagein(&m_State, &page) != 0) return true;
    ogg_packet packet;
    while (m_bWatching) {
      const int got = ogg_stream_packetout(&m_State, &packet);
      if (got == 0) break;
      if (got < 0) {
        m_bWatching = false;  // a gap: the decoder takes no stream with one among its headers
        return !Vorbis();
      }
      if (!TakePacket(packet)) return false;
    }
    return true;
  }

 private:
  bool TakePacket(ogg_packet& packet) {
    const int index = m_nPackets++;
    const auto bytes = static_cast<std::size_t>(packet.bytes);
    if (index == 0) {
      if (!IsHeader(packet.packet, bytes, 1)) {
        m_bWatching = false;  // not Vorbis
        return true;
      }
      m_Headers = std::make_unique<DecoderHeaders>();
    }
    if (index == 2) {
      m_bWatching = false;
      if (!VorbisSetupCodebooksUsable(packet.packet, bytes)) return false;
    }
    return m_Headers->Take(packet);
  }

  int m_nSerial;
  ogg_stream_state m_State{};
  int m_nPackets = 0;
  bool m_bWatching = true;
  std::unique_ptr<DecoderHeaders> m_Headers;  // while a Vorbis stream's headers are read
};

// Every run of first pages (one link of a chain) must hold a Vorbis stream,
// and every Vorbis stream must reach the end of its headers: the decoder
// refuses any other file, and one whose later link fails this way it
// refuses after losing memory.
class HeaderWatches {
 public:
  // False when the page makes the file one the decoder refuses, or more
  // streams wait for their headers at once than a music file ever carries.
  // `skipped`: the bytes that were no page between the last page and this.
  bool Take(ogg_page& page, std::size_t skipped) {
    if (skipped >= kHeaderReach && (m_bInLink || AnyVorbisWaiting())) return false;
    const bool first = ogg_page_bos(&page) != 0;
    if (!first && !EndLink()) return false;
    const int serial = ogg_page_serialno(&page);
    HeaderWatch* watch = Find(serial);
    if (first) {
      if (!watch) {
        if (m_Watches.size() >= kMaxWaiting) return false;
        watch = m_Watches.emplace_back(std::make_unique<HeaderWatch>(serial)).get();
      }
      watch->Restart();
      m_bInLink = true;
    }
    if (!watch) return true;
    const bool usable = watch->Take(page);
    if (first && watch->Vorbis()) m_bLinkHasVorbis = true;
    std::erase_if(m_Watches, [](const std::unique_ptr<HeaderWatch>& w) { return !w->Watching(); });
    return usable;
  }
  // After the last page.
  bool Finish() {
    if (!EndLink()) return false;
    for (const auto& w : m_Watches)
      if (w->Vorbis()) return false;  // its headers end with the file
    return true;
  }

 private:
  static constexpr std::size_t kMaxWaiting = 32;
  // How far past a page the decoder looks for the next one while it reads a
  // link's first pages and headers; one it does not find there fails the
  // link, and a later link then loses memory.
  static constexpr std::size_t kHeaderReach = 64 * 1024;

  bool AnyVorbisWaiting() const {
    return std::any_of(m_Watches.begin(), m_Watches.end(), [](const auto& w) { return w->Vorbis(); });
  }

  bool EndLink() {
    if (!m_bInLink) return true;
    m_bInLink = false;
    const bool vorbis = m_bLinkHasVorbis;
    m_bLinkHasVorbis = false;
    return vorbis;
  }
  HeaderWatch* Find(int serial) const {
    for (const auto& w : m_Watches)
      if (w->Serial() == serial) return w.get();
    return nullptr;
  }

  std::vector<std::unique_ptr<HeaderWatch>> m_Watches;
  bool m_bInLink = false;
  bool m_bLinkHasVorbis = false;
};

struct SyncState {
  ogg_sync_state state{};
  SyncState() { ogg_sync_init(&state); }
  ~SyncState() { ogg_sync_clear(&state); }
  SyncState(const SyncState&) = delete;
  SyncState& operator=(const SyncState&) = delete;
};

}  // namespace

bool VorbisSetupCodebooksUsable(const unsigned char* packet, std::size_t bytes) {
  if (!IsHeader(packet, bytes, 5)) return false;
  BitReader bits(packet + kHeaderBytes, bytes - kHeaderBytes);
  const std::uint32_t count = bits.Read(8) + 1;
  for (std::uint32_t i = 0; i < count; ++i)
    if (!CodebookUsable(bits)) return false;
  return true;
}

bool OggVorbisHeadersUsable(std::FILE* file) {
  constexpr long kChunk = 64 * 1024;
  SyncState sync;
  HeaderWatches watches;
  ogg_page page;
  std::size_t skipped = 0;
  for (;;) {
    const long got = ogg_sync_pageseek(&sync.state, &page);
    if (got < 0) skipped += static_cast<std::size_t>(-got);
    if (got > 0 && !watches.Take(page, std::exchange(skipped, 0))) return false;
    if (got != 0) continue;  // a page, or bytes skipped up to the next one
    char* buffer = ogg_sync_buffer(&sync.state, kChunk);
    if (!buffer) return false;
    const std::size_t read = std::fread(buffer, 1, kChunk, file);
    if (read == 0) return !std::ferror(file) && watches.Finish();
    ogg_sync_wrote(&sync.state, static_cast<long>(read));
  }
}
