// The processor a request acts on: the one its thread is kept on while the core runs it.
#pragma once

namespace pelmix_host {

// The processor of the running request, or the one the calling thread runs on now.
unsigned RequestProcessor();

// Runs `body` with the calling thread kept on one processor (the one it is pinned to, or the
// one it is on now, pinned for the time of the call and released after), which
// RequestProcessor() names meanwhile.
template <typename Body>
auto OnOneProcessor(Body body) -> decltype(body());

// Implementation details of OnOneProcessor.
struct ProcessorHold {
    ProcessorHold();
    ~ProcessorHold();
    ProcessorHold(const ProcessorHold&) = delete;
    ProcessorHold& operator=(const ProcessorHold&) = delete;

private:
    bool restore_ = false;
    int previous_ = -1;
    void* mask_ = nullptr;
    unsigned maskBytes_ = 0;
};

template <typename Body>
auto OnOneProcessor(Body body) -> decltype(body()) {
    ProcessorHold hold;
    return body();
}

}  // namespace pelmix_host
