// Engine throughput on the generated corpora: the program's engine (also with the PHP
// rule, and in each link mode), the literal reference, and a plain copy of the same bytes
// (the floor any pass must pay); and the program's engine on the hostile pages the tests
// use.
//   bench_engine [--benchmark_filter=...]     corpus folder from LINKVEIL_CORPUS

#include "rewrite/AnchorList.h"
#include "rewrite/LinkMask.h"
#include "rewrite/Literal.h"
#include "rewrite/Undo.h"
#include "support/HostilePages.h"
#include "support/ModeSets.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_map>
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

// The redirect pages of the processed pages, "go/N.html" for the Nth address, both ways,
// as the site's map has them; looked up by N, so the rows time the engine rather than a map.
struct RedirectMap
{
    std::unordered_map<std::string, std::size_t> forward;
    std::vector<std::string> back;

    std::optional<std::string> Page(std::string_view full)
    {
        auto [it, added] = forward.try_emplace(std::string(full), back.size());
        if (added)
            back.emplace_back(full);
        return "go/" + std::to_string(it->second) + ".html";
    }

    std::optional<std::string> Full(std::string_view href) const
    {
        std::size_t n = 0;
        if (href.size() < 9 || href.substr(0, 3) != "go/")
            return std::nullopt;
        for (std::size_t k = 3; k < href.size() && href[k] != '.'; ++k)
            n = n * 10 + static_cast<std::size_t>(href[k] - '0');
        return n < back.size() ? std::optional<std::string>(back[n]) : std::nullopt;
    }
};

RedirectMap& Redirects()
{
    static RedirectMap map;
    return map;
}

// Undo on a processed page, the redirect links' addresses looked up in the map.
void RunUndo(benchmark::State& state, const std::string& processed, std::size_t originalSize)
{
    linkveil::UndoOptions options;
    options.redirectTarget = [](std::string_view href) { return Redirects().Full(href); };
    int count = 0;
    for (auto _ : state) {
        std::string text = processed;
        count = linkveil::UndoPass(text, options);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(originalSize));
    state.counters["links"] = count;
}

void RunList(benchmark::State& state, const std::string& page, std::size_t originalSize)
{
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<linkveil::AnchorRecord> records = linkveil::ListAnchors(page);
        count = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(originalSize));
    state.counters["links"] = static_cast<double>(count);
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
        benchmark::RegisterBenchmark(("fast/" + name).c_str(), [&page](benchmark::State& s) {
            RunEngine(s, page, &linkveil::LinkMaskPass);
        })->Unit(benchmark::kMicrosecond);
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
        // Undo on the page processed in the default mode and in every mode, and the list of
        // the page as it is and of both processed forms. Throughput is of the original page,
        // as for the pass, so the rows compare directly with fast/.
        if (k < 2) {
            static std::string processed[2][2];
            processed[k][0] = page;
            linkveil::LinkMaskPass(processed[k][0]);
            processed[k][1] = page;
            linkveil::LinkMaskPass(
                processed[k][1],
                linkveil::testing::OptionsFor(
                    linkveil::testing::kModeSets[std::size(linkveil::testing::kModeSets) - 1], false,
                    [](std::string_view full) { return Redirects().Page(full); }));
            const std::size_t size = page.size();
            const char* forms[2] = {"default", "all"};
            for (int f = 0; f < 2; ++f) {
                const std::string& text = processed[k][f];
                benchmark::RegisterBenchmark(("undo-" + std::string(forms[f]) + "/" + name).c_str(),
                                             [&text, size](benchmark::State& s) { RunUndo(s, text, size); })
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("list-" + std::string(forms[f]) + "/" + name).c_str(),
                                             [&text, size](benchmark::State& s) { RunList(s, text, size); })
                    ->Unit(benchmark::kMicrosecond);
                // The default pass once more over the processed page: it reads the same bytes
                // as undo and the list, and finds nothing left to rewrite.
                benchmark::RegisterBenchmark(
                    ("again-" + std::string(forms[f]) + "/" + name).c_str(),
                    [&text](benchmark::State& s) { RunEngine(s, text, &linkveil::LinkMaskPass); })
                    ->Unit(benchmark::kMicrosecond);
            }
            benchmark::RegisterBenchmark(("list-plain/" + name).c_str(), [&page, size](benchmark::State& s) {
                RunList(s, page, size);
            })->Unit(benchmark::kMicrosecond);
        }
        // The reference engine grows with links x length: one pass is enough on big pages.
        auto* literal
            = benchmark::RegisterBenchmark(("literal/" + name).c_str(), [&page](benchmark::State& s) {
                  RunEngine(s, page, &linkveil::literal::LinkMaskPass);
              });
        literal->Unit(benchmark::kMillisecond);
        if (page.size() > 100000)
            literal->Iterations(1);
        benchmark::RegisterBenchmark(("memcpy/" + name).c_str(), [&page](benchmark::State& s) {
            RunCopy(s, page);
        })->Unit(benchmark::kMicrosecond);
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
