// Lists of callbacks that several owners can subscribe to.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace kit {

template <typename Signature> class CallbackList;

/// Callbacks called in the order they were added. A callback may add or remove callbacks
/// while the list is being called: removed ones are not called any more, added ones wait for
/// the next call.
template <typename... Args> class CallbackList<void(Args...)> {
public:
    using Callback = std::function<void(Args...)>;
    using Id = unsigned;

    /// Adds a callback; the id removes it again.
    Id add(Callback callback) {
        entries_.push_back({++lastId_, std::move(callback)});
        return lastId_;
    }
    void remove(Id id) {
        for (auto& entry : entries_)
            if (entry.id == id) entry.callback = nullptr;
        if (depth_ == 0) compact();
    }
    void clear() {
        for (auto& entry : entries_)
            entry.callback = nullptr;
        if (depth_ == 0) compact();
    }
    [[nodiscard]] bool isEmpty() const {
        for (const auto& entry : entries_)
            if (entry.callback) return false;
        return true;
    }

    void call(Args... args) {
        ++depth_;
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Copied: the callback may remove itself (and so destroy its own std::function).
            if (Callback callback = entries_[i].callback) callback(args...);
        }
        if (--depth_ == 0) compact();
    }

private:
    struct Entry {
        Id id;
        Callback callback;
    };
    void compact() {
        std::erase_if(entries_, [](const Entry& entry) { return !entry.callback; });
    }

    std::vector<Entry> entries_;
    Id lastId_ = 0;
    int depth_ = 0;
};

} // namespace kit
