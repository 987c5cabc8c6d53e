// libFuzzer target: the program's engine against the literal reference. The first
// byte picks how the rest is read (bit 0: as a page itself, or as choices of the pieces
// the rules look at, which reaches deep marker interplay far sooner) and whether the
// page is a PHP page (bit 1).

#include "rewrite/LinkMask.h"
#include "rewrite/Literal.h"
#include "../rewrite/AdversarialPages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string page = (data[0] & 1) ? linkveil::testing::PageFromChoices(rest) : std::string(rest);
    const linkveil::PassOptions options{(data[0] & 2) != 0};

    std::string expected = page;
    const int expectedCount = linkveil::literal::LinkMaskPass(expected, options);
    std::string actual = page;
    const int actualCount = linkveil::LinkMaskPass(actual, options);
    if (expectedCount != actualCount || expected != actual) {
        std::fprintf(stderr, "engines differ%s: reference %d, program %d on a page of %zu bytes\n",
                     options.php ? " (php)" : "", expectedCount, actualCount, page.size());
        std::abort();
    }
    return 0;
}
