#pragma once
// The engine log: plain lines without prefix, in the order the game writes them. Everything in it
// is a function of the run's inputs; wall-clock figures go to perf lines instead (PerfLine).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dh {

class Log {
public:
    using Sink = std::function<void(const std::string&)>;

    void Write(std::string_view line);
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    // Each sink sees every later line (stderr, the --log file, a test's capture).
    void AddSink(Sink sink) { sinks_.push_back(std::move(sink)); }

private:
    std::vector<std::string> lines_;
    std::vector<Sink> sinks_;
};

// Timing figures: written to standard error as "perf: ..." and never into the engine log.
void PerfLine(std::string_view text);

}  // namespace dh
