// Engine throughput on the generated corpora: the program's engine (also with the PHP
// rule, and in each link mode), the literal reference, and a plain copy of the same bytes
// (the floor any pass must pay); and the program's engine on the hostile pages the tests
// use.
//   bench_engine [--benchmark_filter=...]     corpus folder from LINKVEIL_CORPUS

#include "rewrite/LinkMask.h"
#include "rewrite/Literal.h"
#include "support/HostilePages.h"
#include "support/ModeSets.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadCorpus(const std::string& name)
{
    const char* folder = std::getenv("LINKVEIL_CORPUS");
    const std::string path = std::string(folder ? folder : "bench-corpus") + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "missing corpus file " << path << " (run bench/make-corpus first)\n";
        std::exit(2);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using Engine = int (*)(std::string&, const linkveil::PassOptions&);

void RunEngine(benchmark::State& state, const std::string& page, Engine engine,
               const linkveil::PassOptions& options = {})
{
    int count = 0;
    for (auto _ : state) {
        std::string text = page; // each pass rewrites its own copy
        count = engine(text, options);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["links"] = count;
}

void RunCopy(benchmark::State& state, const std::string& page)
{
    std::string text(page.size(), '\0');
    for (auto _ : state) {
        std::memcpy(text.data(), page.data(), page.size());
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    static const char* const kPages[] = {"typical.html", "catalogue.html", "heavy.html"};
    static std::string texts[3];
    for (int k = 0; k < 3; ++k) {
        texts[k] = ReadCorpus(kPages[k]);
        const std::string& page = texts[k];
        const std::string name = kPages[k];
        benchmark::RegisterBenchmark(("fast/" + name).c_str(),
                                     [&page](benchmark::State& s) { RunEngine(s, page, &linkveil::LinkMaskPass); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("fast-php/" + name).c_str(), [&page](benchmark::State& s) {
            RunEngine(s, page, &linkveil::LinkMaskPass, {true});
        })->Unit(benchmark::kMicrosecond);
        // The link modes, each against the default pass on the same page. Redirect links get
        // one fixed href, so the rows time the engine alone: naming the pages (a hash of each
        // address, the map) is the site layer's work.
        for (const linkveil::testing::ModeSet& modes : linkveil::testing::kModeSets) {
            const linkveil::PassOptions options = linkveil::testing::OptionsFor(
                modes, false, [](std::string_view) -> std::optional<std::string> { return "go/x-1.html"; });
            benchmark::RegisterBenchmark(("fast-" + std::string(modes.name) + "/" + name).c_str(),
                                         [&page, options](benchmark::State& s) {
                                             RunEngine(s, page, &linkveil::LinkMaskPass, options);
                                         })
                ->Unit(benchmark::kMicrosecond);
        }
        // The reference engine grows with links x length: one pass is enough on big pages.
        auto* literal = benchmark::RegisterBenchmark(("literal/" + name).c_str(), [&page](benchmark::State& s) {
            RunEngine(s, page, &linkveil::literal::LinkMaskPass);
        });
        literal->Unit(benchmark::kMillisecond);
        if (page.size() > 100000)
            literal->Iterations(1);
        benchmark::RegisterBenchmark(("memcpy/" + name).c_str(), [&page](benchmark::State& s) { RunCopy(s, page); })
            ->Unit(benchmark::kMicrosecond);
    }
    // Runs of tag, comment, script and PHP starts, script ends and "=\"" values, about a
    // megabyte each: linear time shows as a throughput near the ordinary pages'.
    for (const auto& c : linkveil::testing::HostilePages()) {
        benchmark::RegisterBenchmark((std::string("hostile/") + c.name).c_str(), [&c](benchmark::State& s) {
            RunEngine(s, c.page, &linkveil::LinkMaskPass, {c.php});
        })->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
