// A whole-site run through the site layer, with the item limit raised, for sites larger
// than the 2000 items the dialog takes (the command line's --max-items).
//   bench_site_run PAGE MAX_ITEMS    PAGE: a file in the site's top folder, or that folder/

#include "site/Reporter.h"
#include "site/Update.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class QuietReporter : public linkveil::Reporter
{
public:
    void error(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void information(const std::string&) override { }
    bool question(const std::string&) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_site_run PAGE MAX_ITEMS\n");
        return 2;
    }
    QuietReporter reporter;
    linkveil::UpdateOptions options;
    options.maxItems = std::atoi(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    const linkveil::UpdateResult result = linkveil::RunUpdateCore(argv[1], true, reporter, options);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%d pages checked, %d updates made, %.3f s\n", result.pagesChecked, result.updatesMade,
                took.count());
    return result.completed ? 0 : 1;
}
