// DebugEvent: text callbacks an engine may call with diagnostic lines.
#pragma once

#include <functional>
#include <vector>

template <typename Owner>
class DebugEvent {
public:
    using Callback = std::function<void(char*)>;

    void Add(Callback callback) { callbacks_.push_back(std::move(callback)); }
    void Fire(char* text) const {
        for (const Callback& callback : callbacks_) {
            callback(text);
        }
    }
    bool Empty() const { return callbacks_.empty(); }

private:
    std::vector<Callback> callbacks_;
};
