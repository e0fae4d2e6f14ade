/*
 * Keeps the run's log lines in memory and hands each one to the sinks, sends timing text straight
 * to standard error, and renders outside text for error lines. Excerpt relies on PrintableUtf8 to
 * tell which multi-byte sequences may pass unescaped.
 */
#include "platform/log.h"

#include <cstdint>
#include <cstdio>

namespace dh {

void Log::Write(std::string_view line) {
    // At 65536 kept lines the oldest 32768 go, leaving 32769 after this write.
    if (lines_.size() >= 2 * kKeptLines) {
        // Dropping a whole half at once keeps a write cheap on average.
        const std::size_t drop = lines_.size() - kKeptLines;
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
        dropped_ += drop;
    }
    lines_.emplace_back(line);
    for (const auto& sink : sinks_) sink(lines_.back());
}

void PerfLine(std::string_view text) {
    // The precision bounds the read, since a string_view need not end in a null.
    std::fprintf(stderr, "perf: %.*s\n", static_cast<int>(text.size()), text.data());
}

namespace {

// The length of the well-formed UTF-8 sequence of a printable character at `s`, else 0.
std::size_t PrintableUtf8(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    uint32_t cp = 0;
    if (c >= 0xc2 && c <= 0xdf) n = 2, cp = c & 0x1fu;
    else if (c >= 0xe0 && c <= 0xef) n = 3, cp = c & 0x0fu;
    else if (c >= 0xf0 && c <= 0xf4) n = 4, cp = c & 0x07u;
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: e2 82 ac gives 0x2, 0x82, then 0x20ac.
        cp = (cp << 6) | (b(i) & 0x3fu);
    }
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    // Surrogates and the controls 0x80 to 0x9f are refused too, so Excerpt escapes their bytes
    // singly.
    const bool bad = overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp < 0xa0;
    return bad ? 0 : n;
}

}  // namespace

std::string Excerpt(std::string_view text, std::size_t max) {
    std::string out;
    std::size_t shown = 0;
    std::size_t i = 0;
    while (i < text.size() && shown < max) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = PrintableUtf8(text.substr(i)); n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            ++i;
        }
        // An escape counts once towards max, though it adds four characters.
        ++shown;
    }
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace dh
