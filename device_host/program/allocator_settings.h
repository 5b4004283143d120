#pragma once

// The memory allocator's settings of DeviceHost, made in its main before any
// thread exists; the benches that measure DeviceHost's work in process make
// the same.
#include <malloc.h>

namespace device_host_allocator {

inline constexpr int kMemoryArenas = 4;
// Blocks from this size on are taken from the system and given back when freed.
inline constexpr int kLargeBlockBytes = 1024 * 1024;

inline void Apply() {
    // The dispatcher serves one request at a time, so a client's handler
    // thread gains little from a memory arena of its own; each arena would
    // keep what its thread freed long after the client has gone.
    mallopt(M_ARENA_MAX, kMemoryArenas);
    // A large request and its copies go back to the system once served, so
    // the memory of requests served at once does not stay with the handler
    // threads that served them (the allocator would otherwise keep such
    // blocks once it has seen one freed).
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

} // namespace device_host_allocator
