// Splits a fuzzer's bytes into the file under test and the call's options,
// which are taken from the end so that a plain file still reaches the parser
// nearly whole.
#ifndef NUVUTILS_FUZZ_FUZZ_INPUT_H
#define NUVUTILS_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    // The next option byte from the end, or 0 once the bytes are used up.
    uint8_t TakeOption() {
        if (size_ == 0) {
            return 0;
        }
        return data_[--size_];
    }

    const uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const uint8_t *data_;
    std::size_t size_;
};

#endif
