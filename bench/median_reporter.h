#pragma once

// The console reporter of the benchmarks that end with a ratio: it keeps the
// median real time of each benchmark (the single run when there are no
// repetitions), keyed by the benchmark's name or by its arguments.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    enum class Key { Name, Arguments };

    // Colours only for a terminal: the figures often end up in a log.
    explicit MedianReporter(Key key = Key::Name)
        : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular), m_key(key) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            m_failed = m_failed || run.error_occurred;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (median || run.repetitions <= 1)) {
                const std::string& key = m_key == Key::Name ? run.run_name.function_name : run.run_name.args;
                m_nanoseconds[key] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Whether a benchmark met an error: the bench then fails.
    bool Failed() const { return m_failed; }

    // The kept median of one benchmark, in nanoseconds; false when missing.
    bool Time(const std::string& name, double& nanoseconds) const {
        const auto found = m_nanoseconds.find(name);
        if (found == m_nanoseconds.end()) {
            return false;
        }
        nanoseconds = found->second;
        return true;
    }

    // numerator / denominator of the kept medians; false when either is
    // missing or the denominator is 0.
    bool Ratio(const std::string& numerator, const std::string& denominator, double& ratio) const {
        const auto top = m_nanoseconds.find(numerator);
        const auto bottom = m_nanoseconds.find(denominator);
        if (top == m_nanoseconds.end() || bottom == m_nanoseconds.end() || bottom->second <= 0) {
            return false;
        }
        ratio = top->second / bottom->second;
        return true;
    }

private:
    Key m_key;
    std::map<std::string, double> m_nanoseconds;
    bool m_failed = false;
};

// The main of a bench whose benchmarks differ in one argument: runs them and
// prints `label` with the ratio of the medians of the arguments `numerator`
// and `denominator`, and the goal for it; 1 when a benchmark met an error.
inline int RunAndPrintArgumentRatio(int argc, char** argv, const std::string& numerator,
                                    const std::string& denominator, const char* label, double goal) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter(MedianReporter::Key::Arguments);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    if (reporter.Ratio(numerator, denominator, ratio)) {
        std::printf("%s: %.2f (goal: at most %g)\n", label, ratio, goal);
    }
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}

// The main of a bench that prints what its benchmarks report: 1 when one of
// them met an error.
inline int RunReportingFailures(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
