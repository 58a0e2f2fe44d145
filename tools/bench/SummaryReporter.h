#pragma once
// The console output of Google Benchmark, kept, plus each benchmark's figures
// for the summary printed after the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Keeps the console output and collects per benchmark the median over repetitions
// (or the single run) of each counter.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        std::map<std::string, std::vector<double>> runs; // counter -> value per repetition
        std::map<std::string, double> median;            // counter -> aggregate median
        std::map<std::string, double> minimum;           // counter -> smallest over repetitions
        std::map<std::string, double> cv;                // counter -> coefficient of variation
        std::string label;
        std::string error;
    };

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            Result& result = results[run.run_name.function_name];
            if (run.error_occurred) {
                result.error = run.error_message;
                continue;
            }
            if (!run.report_label.empty()) result.label = run.report_label;
            for (const auto& [name, counter] : run.counters) {
                if (run.run_type == Run::RT_Iteration) result.runs[name].push_back(counter.value);
                else if (run.aggregate_name == "median") result.median[name] = counter.value;
                else if (run.aggregate_name == "min") result.minimum[name] = counter.value;
                else if (run.aggregate_name == "cv") result.cv[name] = counter.value;
            }
        }
    }

    const Result* Find(const std::string& name) const
    {
        const auto it = results.find(name);
        return it == results.end() ? nullptr : &it->second;
    }

    std::optional<double> Value(const std::string& name, const std::string& counter) const
    {
        const Result* result = Find(name);
        if (!result || !result->error.empty()) return std::nullopt;
        if (const auto m = result->median.find(counter); m != result->median.end()) return m->second;
        const auto r = result->runs.find(counter);
        if (r == result->runs.end() || r->second.empty()) return std::nullopt;
        std::vector<double> values = r->second;
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }

    // The least disturbed repetition: on a shared machine the closest to the cost alone.
    std::optional<double> Minimum(const std::string& name, const std::string& counter) const
    {
        const Result* result = Find(name);
        if (!result || !result->error.empty()) return std::nullopt;
        if (const auto m = result->minimum.find(counter); m != result->minimum.end()) return m->second;
        const auto r = result->runs.find(counter);
        if (r == result->runs.end() || r->second.empty()) return std::nullopt;
        return *std::min_element(r->second.begin(), r->second.end());
    }

    std::optional<double> Spread(const std::string& name, const std::string& counter) const
    {
        const Result* result = Find(name);
        if (!result) return std::nullopt;
        const auto c = result->cv.find(counter);
        if (c == result->cv.end()) return std::nullopt;
        return c->second;
    }

private:
    std::map<std::string, Result> results;
};

// Why a benchmark has no figure.
inline std::string Missing(const SummaryReporter& reporter, const std::string& name)
{
    const SummaryReporter::Result* result = reporter.Find(name);
    if (!result) return "not run (filtered out)";
    if (!result->error.empty()) return "skipped: " + result->error;
    return "no figure";
}

} // namespace bench
