// Process-wide instance of T, created on first use (thread-safe static initialisation) and
// destroyed at process exit.
#pragma once

template <typename T>
class Singleton {
public:
    static T* Instance() {
        static T instance;
        return &instance;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
};
