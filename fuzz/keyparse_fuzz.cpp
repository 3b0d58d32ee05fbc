// Terminal input bytes into the key decoder: it must never crash, never
// stall, give only the keys a PC keyboard has, and give the same keys
// whether the bytes come in one read or in several.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/keyparse.h"

namespace {

bool same(const KeyPress& a, const KeyPress& b) {
    return a.kind == b.kind && a.code == b.code && a.scan == b.scan && a.shift == b.shift && a.ctrl == b.ctrl &&
           a.alt == b.alt;
}

bool possible(const KeyPress& k) {
    if (k.kind == KeyKind::Function) return k.code >= 1 && k.code <= 12;
    if (k.kind == KeyKind::Extended) return k.code == 0 && k.scan > 0 && k.scan <= 0x7F;
    if (k.kind == KeyKind::Char) return k.code >= 0 && k.code <= 255 && k.scan >= 0 && k.scan <= 0x7F;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the terminal and where the reads are cut.
    const unsigned choice = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto style = choice & 1 ? posix::FunctionKeyStyle::Console : posix::FunctionKeyStyle::Xterm;

    posix::KeyParser whole(style);
    std::vector<KeyPress> at_once;
    whole.feed(bytes, at_once);
    whole.flush(at_once);
    if (whole.waiting()) std::abort();  // bytes held after the flush: a stall

    posix::KeyParser pieces(style);
    std::vector<KeyPress> in_reads;
    const size_t step = (choice >> 1) % 7 + 1;
    for (size_t at = 0; at < bytes.size(); at += step) pieces.feed(bytes.substr(at, step), in_reads);
    pieces.flush(in_reads);

    if (at_once.size() != in_reads.size()) std::abort();
    for (size_t i = 0; i < at_once.size(); ++i)
        if (!same(at_once[i], in_reads[i]) || !possible(at_once[i])) std::abort();
    return 0;
}
