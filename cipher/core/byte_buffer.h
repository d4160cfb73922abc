// A growable byte string on the C heap. The browser component holds its texts in
// it instead of std::string, whose library instantiation would bring the whole
// exception runtime into the component. Pure: no Windows header.
#pragma once
#include <cstddef>
#include <string_view>

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ~ByteBuffer();

    // Room for `capacity` bytes in all, so that appends up to it allocate
    // nothing more. False when memory runs out; the buffer then keeps what it had.
    bool Reserve(size_t capacity);
    // False when memory runs out; the buffer then keeps what it had.
    bool Append(std::string_view bytes);
    // Keeps the first `length` bytes (all of them when there are fewer).
    void Truncate(size_t length);

    char* data() { return data_; }
    size_t size() const { return size_; }
    std::string_view view() const { return std::string_view(data_ ? data_ : "", size_); }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
