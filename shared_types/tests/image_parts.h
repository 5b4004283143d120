#pragma once

// Parts of expected images: object tags (the first object of a class carries
// the class name, later ones the class's index) and joined images.
#include "record_test_support.h"

#include <cstring>

namespace record_test {

inline ImageWriter& NewClassTag(ImageWriter& writer, const char* className) {
    writer(WORD(0xFFFF), WORD(1), WORD(std::strlen(className)));
    for (const char* c = className; *c != '\0'; ++c) {
        writer(BYTE(*c));
    }
    return writer;
}

inline ImageWriter& ClassIndexTag(ImageWriter& writer, WORD index) {
    return writer(WORD(0x8000 | index));
}

inline Bytes operator+(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace record_test
