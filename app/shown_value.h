// What one display field shows, so that a refresh rewrites the field (formatting its text and
// handing it to ncurses) only when the value behind it changed. A full redraw erases the
// window first, so the element's Draw forgets every shown value before it refreshes.
#pragma once

#include <optional>

template <typename Value>
class ShownValue {
public:
    // True when value is not the one shown (or nothing is shown yet); it is the shown one then.
    bool Changes(const Value& value) {
        if (shown_ && *shown_ == value) {
            return false;
        }
        shown_ = value;
        return true;
    }
    void Forget() { shown_.reset(); }

private:
    std::optional<Value> shown_;
};
