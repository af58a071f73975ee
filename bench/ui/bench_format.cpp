// ToIntegerString per call against snprintf("%d") of the same numbers, in the same run, with
// the heap allocations per call counted. The summary line prints the time ratio (target: at
// most 1.5) and the allocations per call of each side.
#include "ui/int_extensions.h"

#include "bench/alloc_counter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// Counter values of every size on screen: small amounts, coins, the int32 extremes.
std::vector<std::int32_t> Values() {
    std::vector<std::int32_t> v;
    std::uint32_t x = 12345;
    for (int i = 0; i < 1024; ++i) {
        x = x * 1103515245u + 12345u;
        std::int32_t magnitude = static_cast<std::int32_t>(x >> (i % 31 + 1));
        v.push_back(i % 7 == 0 ? -magnitude : magnitude);
    }
    v[1] = 2147483647;
    v[2] = -2147483647 - 1;
    return v;
}

void BM_ToIntegerString(benchmark::State& state) {
    const auto values = Values();
    std::size_t i = 0;
    long before = narvo::bench::Allocations();
    for (auto _ : state) {
        std::string s = Trelvani::IntExtensions::ToIntegerString(values[i++ & 1023]);
        benchmark::DoNotOptimize(s.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(narvo::bench::Allocations() - before) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ToIntegerString);

void BM_Snprintf(benchmark::State& state) {
    const auto values = Values();
    std::size_t i = 0;
    long before = narvo::bench::Allocations();
    for (auto _ : state) {
        char buf[32];
        int n = std::snprintf(buf, sizeof buf, "%d", values[i++ & 1023]);
        benchmark::DoNotOptimize(buf);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(narvo::bench::Allocations() - before) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Snprintf);

// The same with a postfix long enough to leave the small-string buffer: one allocation, the result.
void BM_ToIntegerStringWithPostfix(benchmark::State& state) {
    const auto values = Values();
    std::size_t i = 0;
    long before = narvo::bench::Allocations();
    for (auto _ : state) {
        std::string s = Trelvani::IntExtensions::ToIntegerString(values[i++ & 1023], false,
                                                                 "Total hadiah: Rp ");
        benchmark::DoNotOptimize(s.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(narvo::bench::Allocations() - before) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ToIntegerStringWithPostfix);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto a = times_.find("BM_ToIntegerString");
        auto b = times_.find("BM_Snprintf");
        if (a != times_.end() && b != times_.end() && b->second > 0) {
            std::printf("ratio ToIntegerString / snprintf: %.2f (target <= 1.50)\n",
                        a->second / b->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
