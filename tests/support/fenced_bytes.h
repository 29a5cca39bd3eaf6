#pragma once

#include <cstddef>
#include <string_view>

// Bytes of which only the first `readable` can be read: the rest sit on
// pages that fault at the first read, so that a test sees a reader going
// further than it has to as a crash at that read.
class FencedBytes {
public:
    FencedBytes(std::string_view bytes, std::size_t readable);
    ~FencedBytes();
    FencedBytes(const FencedBytes&) = delete;
    FencedBytes& operator=(const FencedBytes&) = delete;

    std::string_view view() const { return {start_, size_}; }

private:
    char* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    const char* start_ = nullptr;
    std::size_t size_ = 0;
};
