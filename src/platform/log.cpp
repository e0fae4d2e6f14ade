/*
 * Keeps each line, then passes the stored copy to every sink in the order added.
 */
#include "platform/log.h"

#include <cstdio>

namespace dh {

void Log::Write(std::string_view line) {
    lines_.emplace_back(line);
    for (const auto& sink : sinks_) sink(lines_.back());
}

void PerfLine(std::string_view text) {
    std::fprintf(stderr, "perf: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace dh
