// Base of the fixed sets of named constants (sensor categories, device kinds). Every constant
// registers itself by value when it is built; a second constant with the same value is a
// programming error that throws kDuplicateNamedConstant. Each set has its own registry.
#pragma once

#include <map>
#include <string>
#include <utility>

// Thrown (as a plain int) when a value is registered twice.
inline constexpr int kDuplicateNamedConstant = 0x20000101;

template <typename T>
class NamedConstant {
public:
    const int value;
    const std::string name;

    // Every constant of the set, by value.
    static const std::map<int, const T*>& All() { return Registry(); }

    // The constant with this value, or null.
    static const T* Find(int value) {
        auto it = Registry().find(value);
        return it == Registry().end() ? nullptr : it->second;
    }

    NamedConstant(const NamedConstant&) = delete;
    NamedConstant& operator=(const NamedConstant&) = delete;

protected:
    NamedConstant(int value, std::string name) : value(value), name(std::move(name)) {
        auto [it, inserted] = Registry().emplace(value, static_cast<const T*>(this));
        (void)it;
        if (!inserted) {
            throw kDuplicateNamedConstant;
        }
    }

    // A constant that goes away leaves its value free again.
    ~NamedConstant() {
        auto it = Registry().find(value);
        if (it != Registry().end() && it->second == static_cast<const T*>(this)) {
            Registry().erase(it);
        }
    }

private:
    // Built on first use, so constants of other translation units can register during static
    // initialisation in any order; it outlives every constant that registered in it.
    static std::map<int, const T*>& Registry() {
        static std::map<int, const T*> registry;
        return registry;
    }
};
