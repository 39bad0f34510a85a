// Counts every heap allocation of the benchmark program that includes this header. Include it
// from exactly one source file: it replaces the global allocation functions.
//
// Every form that allocates is replaced (plain, array, aligned, nothrow), and every form that
// frees is replaced to match (plain, array, sized, aligned, nothrow), all over malloc,
// aligned_alloc and free, so no pointer is ever freed by a different family than the one that
// made it (a sanitizer, for one, brings its own library forms). The
// replacements are kept out of line: inlined into a caller, GCC sees free() applied to the
// result of operator new and reports a mismatch that is not there.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench_alloc {

inline std::atomic<long> count{0};

inline long allocations() { return count.load(std::memory_order_relaxed); }

[[gnu::noinline]] inline void* allocate(std::size_t n) {
  count.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] inline void* allocateAligned(std::size_t n, std::align_val_t al) {
  count.fetch_add(1, std::memory_order_relaxed);
  auto a = static_cast<std::size_t>(al);
  if (a < alignof(std::max_align_t)) a = alignof(std::max_align_t);
  std::size_t rounded = (n + a - 1) / a * a;  // aligned_alloc wants a multiple of the alignment
  if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] inline void release(void* p) noexcept { std::free(p); }

}  // namespace bench_alloc

[[gnu::noinline]] void* operator new(std::size_t n) { return bench_alloc::allocate(n); }
[[gnu::noinline]] void* operator new[](std::size_t n) { return bench_alloc::allocate(n); }
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a) { return bench_alloc::allocateAligned(n, a); }
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a) { return bench_alloc::allocateAligned(n, a); }

[[gnu::noinline]] void operator delete(void* p) noexcept { bench_alloc::release(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { bench_alloc::release(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { bench_alloc::release(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { bench_alloc::release(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { bench_alloc::release(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { bench_alloc::release(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { bench_alloc::release(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { bench_alloc::release(p); }

[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return bench_alloc::allocate(n);
  } catch (...) {
    return nullptr;
  }
}
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return bench_alloc::allocateAligned(n, a);
  } catch (...) {
    return nullptr;
  }
}
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept {
  return operator new(n, a, t);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { bench_alloc::release(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { bench_alloc::release(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { bench_alloc::release(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  bench_alloc::release(p);
}
