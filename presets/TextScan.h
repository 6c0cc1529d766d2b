#pragma once

#include <cstddef>
#include <string_view>

namespace ovclap {

// Marker search over preset text in one forward pass. A hostile file can hold a million start
// markers with the closing marker far behind them; searching afresh from every marker would
// rescan the tail each time, so the searches below remember their last hit.

// The view between the first `start` and the first `end` after it; empty when either is
// missing.
[[nodiscard]] inline std::string_view viewBetween(std::string_view text, std::string_view start,
                                                  std::string_view end) noexcept {
    const size_t from = text.find(start);
    if (from == std::string_view::npos) return {};
    const size_t begin = from + start.size();
    const size_t to = text.find(end, begin);
    return to == std::string_view::npos ? std::string_view() : text.substr(begin, to - begin);
}

// First occurrence of a needle at or after positions that never decrease between calls.
class ForwardFind {
public:
    ForwardFind(std::string_view text, std::string_view needle) noexcept
        : text_(text), needle_(needle) {}

    [[nodiscard]] size_t from(size_t pos) noexcept {
        if (!searched_ || (hit_ != std::string_view::npos && hit_ < pos)) {
            hit_ = text_.find(needle_, pos);
            searched_ = true;
        }
        return hit_;
    }

private:
    std::string_view text_;
    std::string_view needle_;
    size_t hit_ = 0;
    bool searched_ = false;
};

// One attribute (name="value") looked up in successive elements of a text.
class AttributeFind {
public:
    // `marker` is the attribute name with its equals sign and opening quote: "id=\"".
    AttributeFind(std::string_view text, std::string_view marker) noexcept
        : text_(text), markerSize_(marker.size()), marker_(text, marker), quote_(text, "\"") {}

    // The value of the first such attribute inside text[begin, end); empty when there is none
    // or its closing quote lies beyond `end`.
    [[nodiscard]] std::string_view in(size_t begin, size_t end) noexcept {
        const size_t at = marker_.from(begin);
        if (at == std::string_view::npos || at + markerSize_ > end) return {};
        const size_t valueBegin = at + markerSize_;
        const size_t close = quote_.from(valueBegin);
        if (close == std::string_view::npos || close >= end) return {};
        return text_.substr(valueBegin, close - valueBegin);
    }

private:
    std::string_view text_;
    size_t markerSize_;
    ForwardFind marker_;
    ForwardFind quote_;
};

// Calls visit(begin, end) for every one-line element of `text` that starts with `marker`:
// begin is the marker's position, end that of the next "/>". Stops at the first marker that
// no "/>" follows. The next search starts one character past the previous marker.
template <class Visit>
void forEachElement(std::string_view text, std::string_view marker, Visit&& visit) {
    ForwardFind close(text, "/>");
    for (size_t at = text.find(marker); at != std::string_view::npos;
         at = text.find(marker, at + 1)) {
        const size_t end = close.from(at);
        if (end == std::string_view::npos) return;
        visit(at, end);
    }
}

} // namespace ovclap
