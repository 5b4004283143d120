#pragma once

// Memory handed across module boundaries: what one module allocates here,
// any other frees here.
#include <cstddef>

// Null when the memory is exhausted.
void* CoTaskMemAlloc(std::size_t bytes);
// Accepts null.
void CoTaskMemFree(void* block);
