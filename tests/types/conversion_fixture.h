// Buffers with guard bytes after them, readers of numeric C values, and a
// diagnostic list for the converter tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "c_values.h"
#include "diag_list_fixture.h"

// A buffer of `size` bytes filled with 0xEE and followed by four guard
// bytes; a converter that writes past the size spoils the guard.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size) : bytes_(size + GUARD, FILL), size_(size) {
        std::memset(bytes_.data() + size, GUARD_BYTE, GUARD);
    }
    char* chars() { return reinterpret_cast<char*>(bytes_.data()); }
    uint8_t* data() { return bytes_.data(); }
    SQLLEN size() const { return static_cast<SQLLEN>(size_); }
    bool guardIntact() const {
        for (size_t i = 0; i < GUARD; ++i)
            if (bytes_[size_ + i] != GUARD_BYTE) return false;
        return true;
    }
    // The first n bytes as a string.
    std::string text(size_t n) const {
        return std::string(reinterpret_cast<const char*>(bytes_.data()), n);
    }
    // Bytes up to the first NUL, or all of them when there is none.
    std::string cString() const {
        size_t n = 0;
        while (n < size_ && bytes_[n] != 0) ++n;
        return text(n);
    }
    bool untouchedFrom(size_t from) const {
        for (size_t i = from; i < size_; ++i)
            if (bytes_[i] != FILL) return false;
        return true;
    }
    static constexpr uint8_t FILL = 0xEE;

private:
    static constexpr size_t GUARD = 4;
    static constexpr uint8_t GUARD_BYTE = 0xA5;
    std::vector<uint8_t> bytes_;
    size_t size_;
};

// Expects `text` at the start of the buffer, then its NUL when `nul`, else
// the buffer untouched after it; and the guard intact.
inline void expectWrittenText(const GuardedBuffer& target, const std::string& text, bool nul) {
    EXPECT_EQ(target.text(text.size()), text);
    if (nul) {
        EXPECT_EQ(target.text(text.size() + 1).back(), '\0');
        EXPECT_TRUE(target.untouchedFrom(text.size() + 1));
    } else {
        EXPECT_TRUE(target.untouchedFrom(text.size()));
    }
    EXPECT_TRUE(target.guardIntact());
}

// Upper-case hexadecimal of bytes.
inline std::string hexOf(const void* p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 0xF];
    }
    return out;
}

using ConversionTest = DiagListTest;
