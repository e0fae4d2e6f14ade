#pragma once
// The engine log: plain lines without prefix, in the order the game writes them. Everything in it
// is a function of the run's inputs; wall-clock figures go to perf lines instead (PerfLine).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dh {

class Log {
public:
    using Sink = std::function<void(const std::string&)>;
    // The lines kept in memory for the script driver and tests: a run keeps at least the last
    // kKeptLines and at most twice as many; older ones go (every sink saw them as they came).
    static constexpr std::size_t kKeptLines = 32768;

    void Write(std::string_view line);
    // The kept lines, oldest first; the first of them is line number Dropped() of the run.
    const std::vector<std::string>& Lines() const { return lines_; }
    // How many lines of the run are no longer kept, and how many were written in all.
    std::size_t Dropped() const { return dropped_; }
    std::size_t Written() const { return dropped_ + lines_.size(); }
    void Clear() {
        dropped_ += lines_.size();
        lines_.clear();
    }
    // Each sink sees every later line (stderr, the --log file, a test's capture).
    void AddSink(Sink sink) { sinks_.push_back(std::move(sink)); }

private:
    std::vector<std::string> lines_;
    std::size_t dropped_ = 0;
    std::vector<Sink> sinks_;
};

// Timing figures: written to standard error as "perf: ..." and never into the engine log.
void PerfLine(std::string_view text);

// Outside text as an error line shows it: at most `max` characters, bytes that are not printable
// ASCII written \xNN, and a cut text ends in "..." with its full length in bytes.
std::string Excerpt(std::string_view text, std::size_t max = 40);

}  // namespace dh
