#pragma once
// What our benchmark programs share: repetitions interleaved at random by default (a busy machine
// then slows both sides of a comparison alike), and ratios taken as the median over repetitions of
// one benchmark's time over another's in the same repetition.
//
// A command line that names its own --benchmark_repetitions keeps its own choice.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace dh::bench {

// Shows the median of each benchmark and keeps every repetition's time per iteration.
class RepetitionReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) times_[NameOf(r)].push_back(r.GetAdjustedRealTime());
            if (r.run_type == Run::RT_Iteration ? r.repetitions <= 1 : r.aggregate_name == "median")
                shown.push_back(r);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    // "BM_Name" or "BM_Name/arg": each repetition's time per iteration, in run order.
    const std::vector<double>& Times(const std::string& name) const {
        static const std::vector<double> kNone;
        const auto it = times_.find(name);
        return it == times_.end() ? kNone : it->second;
    }

    static double Median(std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }

    // The median over repetitions of time(a) / time(b); 0 when either did not run.
    double MedianRatio(const std::string& a, const std::string& b) const {
        const auto& ta = Times(a);
        const auto& tb = Times(b);
        std::vector<double> ratios;
        for (std::size_t i = 0; i < std::min(ta.size(), tb.size()); ++i)
            if (tb[i] > 0.0) ratios.push_back(ta[i] / tb[i]);
        return Median(ratios);
    }

    // Prints "label: median ratio R (a X, b Y per iteration, N repetitions)".
    void PrintRatio(const char* label, const std::string& a, const std::string& b) const {
        const double r = MedianRatio(a, b);
        if (r <= 0.0) return;
        std::printf("%s: median ratio %.3f (%s %.1f, %s %.1f, %zu repetitions)\n", label, r, a.c_str(),
                    Median(Times(a)), b.c_str(), Median(Times(b)), std::min(Times(a).size(), Times(b).size()));
    }

private:
    static std::string NameOf(const Run& r) {
        return r.run_name.args.empty() ? r.run_name.function_name
                                       : r.run_name.function_name + "/" + r.run_name.args;
    }
    std::map<std::string, std::vector<double>> times_;
};

// Initializes Google Benchmark with interleaved repetitions unless the command line sets them.
inline void Initialize(int& argc, char**& argv, int repetitions = 9) {
    static std::vector<std::string> extra;
    static std::vector<char*> args;
    bool chosen = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) chosen = true;
    args.assign(argv, argv + argc);
    if (!chosen) {
        extra = {"--benchmark_repetitions=" + std::to_string(repetitions),
                 "--benchmark_enable_random_interleaving=true"};
        for (auto& e : extra) args.push_back(e.data());
    }
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
}

}  // namespace dh::bench
