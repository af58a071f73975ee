// The keyed list refresh of the list kit on the real engine (fixed step), 200 rows of a text and
// a button each, one frame stepped after every refresh (so removed rows are destroyed).
//
// BM_RefreshKeptRows: the same keys in the same order with new texts (every row re-bound, none
// built or moved). BM_RefreshRotatedRows: the same keys, the first record moved to the end (every
// row re-bound and re-ordered). BM_RefreshChangedTenth: a tenth of the keys replaced (20 rows
// built, 20 removed). BM_RebuildAllRows, the baseline: the records shown after a clear, so every
// row is built again. The summary prints each against the baseline (targets: kept <= 0.25,
// rotated <= 0.25, a tenth changed <= 0.40).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/widgets.h"
#include "ui/layout_kit.h"
#include "ui/list_kit.h"

namespace {

using namespace Trelvani::layout;

constexpr int kRows = 200;

struct Record {
    int id;
    std::string title;
};

struct ListWorld {
    engine::Engine engine;
    RowList* list = nullptr;
    ListWorld() {
        engine::Node* view = Fill(&engine.Root(), "BenchView");
        list = AddScrollList(view, "List", 40, 100, 640, 1000, VerticalRows(8), "Row",
                             [](engine::Node* parent, const std::string& name) {
                                 engine::Node* row = Place(parent, name, 0, 0, 640, 100);
                                 AddImage(row, "game/pill", true);
                                 AddText(Place(row, "TitleText", 20, 0, 400, 100), "", 28);
                                 AddButton(Place(row, "ClaimButton", 440, 10, 180, 80),
                                           "game/button_gold", "KLAIM", 30);
                                 return row;
                             });
    }
    void Show(const std::vector<Record>& records) {
        list->Refresh(
            records, [](const Record& r) { return r.id; },
            [](engine::Node* row, const Record& r) {
                row->Find("TitleText")->GetComponent<engine::Text>()->text = r.title;
            });
        engine.StepFrame();
    }
};

std::vector<Record> Records(int first) {
    std::vector<Record> records;
    for (int i = 0; i < kRows; ++i)
        records.push_back({first + i, "Hadiah " + std::to_string(first + i)});
    return records;
}

void BM_RefreshKeptRows(benchmark::State& state) {
    ListWorld w;
    std::vector<Record> records = Records(0);
    w.Show(records);
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (Record& r : records) r.title = "Hadiah " + std::to_string(r.id + round);
        w.Show(records);
    }
}
BENCHMARK(BM_RefreshKeptRows);

void BM_RefreshRotatedRows(benchmark::State& state) {
    ListWorld w;
    std::vector<Record> records = Records(0);
    w.Show(records);
    for (auto _ : state) {
        std::rotate(records.begin(), records.begin() + 1, records.end());
        w.Show(records);
    }
}
BENCHMARK(BM_RefreshRotatedRows);

void BM_RefreshChangedTenth(benchmark::State& state) {
    ListWorld w;
    std::vector<Record> records = Records(0);
    w.Show(records);
    int next = kRows;
    std::size_t at = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRows / 10; ++k) {
            records[at] = {next, "Hadiah " + std::to_string(next)};
            ++next;
            at = (at + 1) % records.size();
        }
        w.Show(records);
    }
}
BENCHMARK(BM_RefreshChangedTenth);

void BM_RebuildAllRows(benchmark::State& state) {
    ListWorld w;
    const std::vector<Record> records = Records(0);
    w.Show(records);
    for (auto _ : state) {
        w.list->Clear();
        w.Show(records);
    }
}
BENCHMARK(BM_RebuildAllRows);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto base = times_.find("BM_RebuildAllRows");
        if (base == times_.end() || base->second <= 0) return;
        const std::pair<const char*, double> sides[] = {{"BM_RefreshKeptRows", 0.25},
                                                        {"BM_RefreshRotatedRows", 0.25},
                                                        {"BM_RefreshChangedTenth", 0.40}};
        for (const auto& [name, target] : sides) {
            auto it = times_.find(name);
            if (it == times_.end()) continue;
            std::printf("ratio %s / rebuild: %.2f (target <= %.2f)\n", name + 3,
                        it->second / base->second, target);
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
