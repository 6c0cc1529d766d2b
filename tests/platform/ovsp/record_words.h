#pragma once

#include "platform/ovsp/ovsp_morla_filters.h"

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

// Appends a trivially copyable value's bytes to `out` as whole words (floats or 32-bit integers),
// so that tests can compare records such as a filter's bit for bit.
template <class Word, class Value> void appendWords(std::vector<Word>& out, const Value& value) {
    static_assert(std::is_trivially_copyable_v<Value> && sizeof(Value) % sizeof(Word) == 0);
    const std::size_t at = out.size();
    out.resize(at + sizeof(Value) / sizeof(Word));
    std::memcpy(out.data() + at, &value, sizeof value);
}

// Appends every record of a filter, each topology's states and coefficients, in order.
template <class Word>
void appendFilterRecords(std::vector<Word>& out, const ovsp_morla_filters& filter) {
    appendWords(out, filter.svf);
    appendWords(out, filter.ladder);
    appendWords(out, filter.diode);
    appendWords(out, filter.sallenKey);
    appendWords(out, filter.korg35);
}
