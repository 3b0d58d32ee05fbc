#pragma once
// Text built where nothing may allocate or lock (a signal handler): appended
// to a buffer of its own, cut short at its end.
#include <cstddef>

namespace posix {

class FixedText {
public:
    FixedText& operator<<(const char* s) {
        while (*s && n_ < sizeof buf_) buf_[n_++] = *s++;
        return *this;
    }
    FixedText& operator<<(long n) {
        char digits[24];
        int i = 0;
        unsigned long u = n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
        do digits[i++] = static_cast<char>('0' + u % 10);
        while ((u /= 10) != 0);
        if (n < 0) *this << "-";
        while (i > 0 && n_ < sizeof buf_) buf_[n_++] = digits[--i];
        return *this;
    }
    FixedText& operator<<(const FixedText& t) {
        for (size_t i = 0; i < t.n_ && n_ < sizeof buf_; ++i) buf_[n_++] = t.buf_[i];
        return *this;
    }
    const char* data() const { return buf_; }
    size_t size() const { return n_; }

private:
    char buf_[400];
    size_t n_ = 0;
};

}  // namespace posix
