// A console reporter that also keeps each benchmark's real time per iteration, so that a program
// timing us against a peer in one run can print the ratios at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qx::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    }
    // Prints "label = ours / theirs" when both ran.
    void PrintRatio(const char* label, const std::string& ours, const std::string& theirs) const
    {
        const auto a = seconds.find(ours), b = seconds.find(theirs);
        if (a != seconds.end() && b != seconds.end() && b->second > 0)
            std::printf("%s = %.3f\n", label, a->second / b->second);
    }
};

} // namespace qx::bench
