// The replaced operator new of the tests of running out of memory: every form of it allocates
// with malloc, so that each allocation is counted (under AddressSanitizer the other forms would
// be the sanitizer's own), and the one that failAfter() chose throws std::bad_alloc.
#include "failingnew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The allocations left before the one that fails; negative while none is to fail.
std::atomic<long> left{-1};

void* allocate(std::size_t size) {
    if (left.load(std::memory_order_relaxed) >= 0 && left-- == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void testsupport::failAfter(long count) {
    left = count;
}

long testsupport::allocationsLeft() {
    return left;
}

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// The other forms too, so that every allocation comes from malloc and is counted (under
// AddressSanitizer they would be the sanitizer's own).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return operator new(size, nothrow);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (left.load(std::memory_order_relaxed) >= 0 && left-- == 0)
        throw std::bad_alloc();
    const std::size_t alignment = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
