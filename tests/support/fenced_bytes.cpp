/*
 * Maps pages, places the bytes so that the readable part ends exactly at a page boundary, then
 * takes all access from the pages after it. The object owns the mapping, and the views it gives
 * out are valid only during its lifetime.
 */
#include "tests/support/fenced_bytes.h"

#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::size_t roundedToPages(std::size_t bytes, std::size_t page)
{
    return (bytes + page - 1) / page * page;
}

}  // namespace

// The readable bytes end where a page ends, and the fenced ones fill the
// pages after it.
FencedBytes::FencedBytes(std::string_view bytes, std::size_t readable) : size_(bytes.size())
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With pages of 4096, 10 readable bytes of 15 give open = 8192 and a mapping of 12288: the
    // text starts at 8182 and byte 10 falls on 8192.
    const std::size_t open = roundedToPages(readable, page) + page;  // never empty
    mappingSize_ = open + roundedToPages(bytes.size() - readable, page);
    void* mapping = ::mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::runtime_error("no memory for the fenced bytes");
    mapping_ = static_cast<char*>(mapping);
    char* start = mapping_ + open - readable;
    // The copy must come before mprotect, which closes the tail to writes too.
    std::memcpy(start, bytes.data(), bytes.size());
    start_ = start;
    if (mappingSize_ > open && ::mprotect(mapping_ + open, mappingSize_ - open, PROT_NONE) != 0) {
        ::munmap(mapping_, mappingSize_);
        throw std::runtime_error("the fence could not be set");
    }
}

FencedBytes::~FencedBytes()
{
    ::munmap(mapping_, mappingSize_);
}
