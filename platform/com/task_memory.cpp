#include "platform/com/task_memory.h"

#include <cstdlib>

// An empty block is still a distinct, freeable block, as the allocator's
// users may test the pointer for success.
void* CoTaskMemAlloc(std::size_t bytes) {
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(void* block) {
    std::free(block);
}
