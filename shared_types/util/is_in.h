#pragma once

// Whether a value is one of a list, or within a closed range: the one helper
// every layer uses for such tests.
#include <initializer_list>
#include <ranges>

template <class Value, class Listed>
constexpr bool IsIn(const Value& value, std::initializer_list<Listed> list) {
    for (const Listed& listed : list) {
        if (listed == value) {
            return true;
        }
    }
    return false;
}

template <class Value, std::ranges::input_range List>
constexpr bool IsIn(const Value& value, const List& list) {
    for (const auto& listed : list) {
        if (listed == value) {
            return true;
        }
    }
    return false;
}

constexpr bool IsInRange(int value, int low, int high) {
    return value >= low && value <= high;
}
