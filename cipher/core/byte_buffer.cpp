/*
 * Owns one heap block grown with realloc and tracks its used and reserved lengths; a move hands
 * the block over and leaves the source empty.
 */
#include "byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

ByteBuffer::~ByteBuffer() { free(data_); }

bool ByteBuffer::Reserve(size_t capacity) {
    if (capacity <= capacity_) return true;
    auto* grown = static_cast<char*>(realloc(data_, capacity));
    // A failed realloc leaves the old block valid, so the members change only after this check.
    if (!grown) return false;
    data_ = grown;
    capacity_ = capacity;
    return true;
}

bool ByteBuffer::Append(std::string_view bytes) {
    if (bytes.empty()) return true;
    // size_ never exceeds capacity_, so this subtraction cannot wrap.
    if (bytes.size() > capacity_ - size_) {
        if (bytes.size() > static_cast<size_t>(-1) / 2 - size_) return false;
        // Doubling keeps repeated appends cheap: with 10 of 10 bytes used, adding 5 reserves 20,
        // while adding 15 reserves 25.
        size_t capacity = capacity_ * 2 > size_ + bytes.size() ? capacity_ * 2 : size_ + bytes.size();
        if (!Reserve(capacity)) return false;
    }
    memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return true;
}

void ByteBuffer::Truncate(size_t length) {
    if (length < size_) size_ = length;
}
