// A counting allocator for one test program: this header's operator new and
// delete keep, in front of every block, its size and the probe it was
// allocated under, so a probe counts exactly the bytes allocated while it
// lives that are not freed yet, and their peak. Outside a probe they only
// pass the blocks on. Include it in exactly one source of a program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace peak_probe_detail {

struct alignas(std::max_align_t) sBlockHead {
  std::size_t size;
  std::uint32_t probe;  // 0: allocated while no probe counted
};

std::atomic<std::uint32_t> currentProbe{0};
std::atomic<std::uint32_t> lastProbe{0};
std::atomic<std::int64_t> probeLive{0};
std::atomic<std::int64_t> probePeak{0};

void* CountedAlloc(std::size_t n) noexcept {
  auto* head = static_cast<sBlockHead*>(std::malloc(sizeof(sBlockHead) + n));
  if (!head) return nullptr;
  head->size = n;
  head->probe = currentProbe.load();
  if (head->probe) {
    const std::int64_t live = probeLive += static_cast<std::int64_t>(n);
    std::int64_t peak = probePeak.load();
    while (live > peak && !probePeak.compare_exchange_weak(peak, live)) {
    }
  }
  return head + 1;
}

void CountedFree(void* p) noexcept {
  if (!p) return;
  sBlockHead* head = static_cast<sBlockHead*>(p) - 1;
  if (head->probe && head->probe == currentProbe.load()) probeLive -= static_cast<std::int64_t>(head->size);
  std::free(head);
}

void* CountedAllocOrThrow(std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}

}  // namespace peak_probe_detail

void* operator new(std::size_t n) { return peak_probe_detail::CountedAllocOrThrow(n); }
void* operator new[](std::size_t n) { return peak_probe_detail::CountedAllocOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return peak_probe_detail::CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return peak_probe_detail::CountedAlloc(n); }
void operator delete(void* p) noexcept { peak_probe_detail::CountedFree(p); }
void operator delete[](void* p) noexcept { peak_probe_detail::CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { peak_probe_detail::CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { peak_probe_detail::CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { peak_probe_detail::CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { peak_probe_detail::CountedFree(p); }

// Counts what is allocated while it lives; blocks from before it are not its
// own, so freeing them hides nothing it allocated.
class PeakProbe {
 public:
  PeakProbe() {
    peak_probe_detail::probeLive = 0;
    peak_probe_detail::probePeak = 0;
    peak_probe_detail::currentProbe = ++peak_probe_detail::lastProbe;
  }
  ~PeakProbe() { peak_probe_detail::currentProbe = 0; }
  PeakProbe(const PeakProbe&) = delete;
  PeakProbe& operator=(const PeakProbe&) = delete;
  std::int64_t Peak() const { return peak_probe_detail::probePeak.load(); }
};
