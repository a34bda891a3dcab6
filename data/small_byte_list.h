// A byte list that holds up to N bytes inside itself and only a longer one on
// the heap. A definition's inheritance flags are a few bytes and a stage holds
// hundreds of thousands of definitions: as a std::vector each would cost an
// allocation and a free. A file may still give a list of any length, so the
// list keeps whatever it is given, as the vector did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <stdexcept>

template <std::size_t N>
class SmallByteList {
  static_assert(N >= sizeof(std::uint8_t*), "the inline bytes also hold the heap pointer");

 public:
  using value_type = std::uint8_t;
  using size_type = std::size_t;
  using reference = std::uint8_t&;
  using const_reference = const std::uint8_t&;
  using iterator = std::uint8_t*;
  using const_iterator = const std::uint8_t*;

  SmallByteList() noexcept {}
  SmallByteList(std::size_t n, std::uint8_t value) { assign(n, value); }
  SmallByteList(std::initializer_list<std::uint8_t> bytes) { Assign(bytes.begin(), bytes.size()); }
  SmallByteList(const SmallByteList& other) { Assign(other.data(), other.size()); }
  SmallByteList(SmallByteList&& other) noexcept { Take(other); }
  SmallByteList& operator=(const SmallByteList& other) {
    if (this != &other) Assign(other.data(), other.size());
    return *this;
  }
  SmallByteList& operator=(SmallByteList&& other) noexcept {
    if (this != &other) {
      Free();
      Take(other);
    }
    return *this;
  }
  ~SmallByteList() { Free(); }

  std::size_t size() const { return m_nSize; }
  bool empty() const { return m_nSize == 0; }
  std::uint8_t* data() { return OnHeap() ? m_pHeap : m_bytes; }
  const std::uint8_t* data() const { return OnHeap() ? m_pHeap : m_bytes; }
  std::uint8_t& operator[](std::size_t i) { return data()[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return data()[i]; }
  iterator begin() { return data(); }
  iterator end() { return data() + m_nSize; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + m_nSize; }

  // As std::vector's: kept bytes stay, new ones take `value`.
  void resize(std::size_t n, std::uint8_t value = 0) {
    if (n > m_nCapacity) Grow(n, true);
    if (n > m_nSize) std::memset(data() + m_nSize, value, n - m_nSize);
    m_nSize = static_cast<std::uint32_t>(n);
  }
  void assign(std::size_t n, std::uint8_t value) {
    if (n > m_nCapacity) Grow(n, false);
    // Inside, all N bytes: a fill of a fixed size is a store or two.
    if (!OnHeap())
      std::memset(m_bytes, value, N);
    else if (n)
      std::memset(m_pHeap, value, n);
    m_nSize = static_cast<std::uint32_t>(n);
  }
  void clear() { m_nSize = 0; }

  friend bool operator==(const SmallByteList& a, const SmallByteList& b) { return SameBytes(a, b.data(), b.size()); }
  // The same bytes as any other byte sequence (a std::vector, an array).
  friend bool operator==(const SmallByteList& a, std::span<const std::uint8_t> b) {
    return SameBytes(a, b.data(), b.size());
  }

 private:
  bool OnHeap() const { return m_nCapacity > N; }

  static bool SameBytes(const SmallByteList& a, const std::uint8_t* b, std::size_t n) {
    return a.size() == n && (n == 0 || std::memcmp(a.data(), b, n) == 0);
  }

  void Assign(const std::uint8_t* bytes, std::size_t n) {
    if (n > m_nCapacity) Grow(n, false);
    if (n) std::memcpy(data(), bytes, n);
    m_nSize = static_cast<std::uint32_t>(n);
  }

  // Room for exactly `n` bytes on the heap; `keep`: the bytes held move along.
  void Grow(std::size_t n, bool keep) {
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("SmallByteList too long");
    auto* heap = new std::uint8_t[n];
    if (keep && m_nSize) std::memcpy(heap, data(), m_nSize);
    Free();
    m_pHeap = heap;
    m_nCapacity = static_cast<std::uint32_t>(n);
  }

  void Free() {
    if (OnHeap()) delete[] m_pHeap;
    m_nCapacity = N;
  }

  // Takes `other`'s bytes and leaves it empty; this list holds nothing.
  void Take(SmallByteList& other) {
    m_nSize = other.m_nSize;
    m_nCapacity = other.m_nCapacity;
    if (other.OnHeap())
      m_pHeap = other.m_pHeap;
    else if (m_nSize)
      std::memcpy(m_bytes, other.m_bytes, m_nSize);
    other.m_nSize = 0;
    other.m_nCapacity = N;
  }

  std::uint32_t m_nSize = 0;
  std::uint32_t m_nCapacity = N;  // above N: the bytes are on the heap
  union {
    std::uint8_t m_bytes[N];
    std::uint8_t* m_pHeap;
  };
};
