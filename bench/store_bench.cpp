// LoadDatabase and SaveDatabase on the benchmark's files: 300 labels, 10 000 labels, 80 MB; a save
// after an edit, and one with nothing changed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/labels_data.h"
#include "store/data_file.h"

namespace labeldesk::bench {
namespace {

// The files live as long as the run, in a directory of their own.
class Files {
  public:
    Files() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "labeldesk-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        Dir = pattern;
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    std::string Make(long count, bool wide) {
        std::string path =
            (Dir / ("L" + std::to_string(count) + (wide ? "W" : "") + ".DAT")).string();
        if (!std::filesystem::exists(path))
            std::ofstream(path, std::ios::binary) << LabelFileBytes(count, wide);
        return path;
    }

  private:
    std::filesystem::path Dir;
};

Files& TheFiles() {
    static Files files;
    return files;
}

// range(0): labels; range(1): 1 for wide labels.
std::string FileFor(const benchmark::State& state) {
    return TheFiles().Make(state.range(0), state.range(1) != 0);
}

void Load(benchmark::State& state) {
    const std::string path = FileFor(state);
    for (auto _ : state) {
        LabelStore store;
        DataFile file;
        file.DataFileName = path;
        LoadDatabase(store, file, [](const LabelRecord&) {});
        benchmark::DoNotOptimize(store);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// A save after an edit: the first label's code is changed each time, so the file is written.
void Save(benchmark::State& state) {
    const std::string path = FileFor(state);
    LabelStore store;
    DataFile file;
    file.DataFileName = path;
    LoadDatabase(store, file, [](const LabelRecord&) {});
    for (auto _ : state) {
        std::string& code = store.Slot(1).LabelCode;
        code = code == "EDITED" ? "CHANGED" : "EDITED";
        SaveDatabase(store, file);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// The save at a quit with nothing changed, on a file loaded just before.
void SaveUnchanged(benchmark::State& state) {
    const std::string path = FileFor(state);
    for (auto _ : state) {
        state.PauseTiming();
        LabelStore store;
        DataFile file;
        file.DataFileName = path;
        LoadDatabase(store, file, [](const LabelRecord&) {});
        state.ResumeTiming();
        SaveDatabase(store, file);
    }
}

// 80 MB of wide labels.
constexpr long LargeLabels = 80'000'000 / 189;

BENCHMARK(Load)
    ->Args({300, 0})
    ->Args({10000, 0})
    ->Args({LargeLabels, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Save)
    ->Args({300, 0})
    ->Args({10000, 0})
    ->Args({LargeLabels, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SaveUnchanged)
    ->Args({300, 0})
    ->Args({10000, 0})
    ->Args({LargeLabels, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace labeldesk::bench

BENCHMARK_MAIN();
