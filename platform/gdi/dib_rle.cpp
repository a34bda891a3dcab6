/*
 * Unpacks RLE8 or RLE4 codes into zeroed stored rows. DecodeDibRle clears the buffer and runs a
 * decoder over it, which reads bytes in pairs: a nonzero count repeats a value, a zero count
 * introduces an escape. The handlers share one read position and one pixel position, and runs and
 * deltas are checked against the picture before either pixels or position change, since Put itself
 * checks nothing. A failure ends decoding with its reason and leaves the rows written so far in
 * the buffer.
 */
#include "platform/gdi/dib_rle.h"

namespace {

// The escapes after a zero count.
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;

class RleDecoder {
 public:
  RleDecoder(const DibRleCodes& rle, std::size_t stride, std::vector<std::uint8_t>& bits)
      : m_Rle(rle), m_nStride(stride), m_Bits(bits) {}

  bool Run(std::string& error) {
    while (m_nY < m_Rle.rows) {
      std::uint8_t count = 0, value = 0;
      if (!Take(count) || !Take(value)) return Fail(error, "RLE codes end before the picture does");
      if (count > 0) {
        if (!Fits(count)) return Fail(error, "RLE run past the end of its row");
        for (int i = 0; i < count; ++i) Put(EncodedIndex(value, i));
        continue;
      }
      if (value == kEndOfBitmap) return true;
      if (value == kEndOfLine) {
        m_nX = 0;
        ++m_nY;
      } else if (value == kDelta) {
        if (!MoveBy(error)) return false;
      } else if (!Absolute(value, error)) {
        return false;
      }
    }
    return true;  // an end of line or a delta past the last row
  }

 private:
  static bool Fail(std::string& error, const char* reason) {
    error = reason;
    return false;
  }
  bool Take(std::uint8_t& byte) {
    if (m_nAt >= m_Rle.size) return false;
    byte = m_Rle.codes[m_nAt++];
    return true;
  }
  bool Fits(int pixels) const { return pixels <= m_Rle.width - m_nX; }

  // RLE4 runs alternate the byte's high and low nibble, high first.
  std::uint8_t EncodedIndex(std::uint8_t value, int i) const {
    if (m_Rle.bitCount == 8) return value;
    return (i & 1) ? value & 0x0F : value >> 4;
  }
  void Put(std::uint8_t index) {
    std::uint8_t* row = m_Bits.data() + static_cast<std::size_t>(m_nY) * m_nStride;
    if (m_Rle.bitCount == 8) {
      row[m_nX] = index;
    } else {
      const int shift = (m_nX & 1) ? 0 : 4;
      // OR needs the zeroed buffer and a position that never moves back. Three RLE4 pixels of 0xAB
      // from column 0 store 0xAB, 0xA0.
      row[m_nX >> 1] = static_cast<std::uint8_t>(row[m_nX >> 1] | index << shift);
    }
    ++m_nX;
  }

  bool MoveBy(std::string& error) {
    std::uint8_t dx = 0, dy = 0;
    if (!Take(dx) || !Take(dy)) return Fail(error, "RLE codes end inside a delta");
    // dy may equal the rows left: m_nY then reaches rows and Run's loop ends successfully.
    if (!Fits(dx) || dy > m_Rle.rows - m_nY) return Fail(error, "RLE delta past the picture");
    m_nX += dx;
    m_nY += dy;
    return true;
  }

  // `count` indexes as they stand, padded to a whole 16-bit word.
  bool Absolute(int count, std::string& error) {
    const std::size_t bytes = m_Rle.bitCount == 8 ? count : (count + 1) / 2;
    // Five RLE4 indexes fill 3 bytes and occupy 4; skipping the pad keeps the next pair aligned.
    const std::size_t padded = (bytes + 1) & ~std::size_t{1};
    if (!Fits(count)) return Fail(error, "RLE run past the end of its row");
    // Take never moves m_nAt past size, so this unsigned subtraction cannot wrap.
    if (m_Rle.size - m_nAt < padded) return Fail(error, "RLE codes end inside an absolute run");
    const std::uint8_t* indexes = m_Rle.codes + m_nAt;
    for (int i = 0; i < count; ++i) Put(m_Rle.bitCount == 8 ? indexes[i] : EncodedIndex(indexes[i / 2], i));
    m_nAt += padded;
    return true;
  }

  const DibRleCodes& m_Rle;
  std::size_t m_nStride;
  std::vector<std::uint8_t>& m_Bits;
  std::size_t m_nAt = 0;
  int m_nX = 0;
  int m_nY = 0;  // stored row: 0 is the bottom
};

}  // namespace

bool DecodeDibRle(const DibRleCodes& rle, std::size_t stride, std::vector<std::uint8_t>& bits, std::string& error) {
  // The stride is not checked here, so it must hold a full row of width pixels.
  bits.assign(stride * static_cast<std::size_t>(rle.rows), 0);
  return RleDecoder(rle, stride, bits).Run(error);
}
