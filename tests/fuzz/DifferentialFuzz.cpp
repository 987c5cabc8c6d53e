// libFuzzer target: the program's engine against the literal reference. The first
// byte picks how the rest is read (bit 0: as a page itself, or as choices of the pieces
// the rules look at, which reaches deep marker interplay far sooner), whether the page is
// a PHP page (bit 1), and the link modes (bits 2-4: short links, sponsored, redirect links
// through a fixed stand-in for the site layer). With any mode on, the modes' rules must
// hold too: a second run changes nothing, and (unless the page already holds the
// handlers' text after "--") the page processed before without modes gives the same bytes
// and a run without modes changes nothing on the result. And on every page that holds
// nothing the pass might have written, the round trip holds in the same modes: undo gives
// the page back byte for byte, and processing it again gives the same bytes.

#include "../rewrite/AdversarialPages.h"
#include "../support/ModeSets.h"
#include "../support/RoundTrip.h"
#include "rewrite/LinkMask.h"
#include "rewrite/Literal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Differ(const char* what, const linkveil::PassOptions& options, int expected, int actual,
                         std::size_t size)
{
    std::fprintf(stderr, "%s%s%s%s%s: %d and %d on a page of %zu bytes\n", what, options.php ? " (php)" : "",
                 options.shortLinks ? " (short links)" : "", options.sponsored ? " (sponsored)" : "",
                 options.redirect ? " (redirect)" : "", expected, actual, size);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string page = (data[0] & 1) ? linkveil::testing::PageFromChoices(rest) : std::string(rest);
    linkveil::PassOptions options;
    options.php = (data[0] & 2) != 0;
    options.shortLinks = (data[0] & 4) != 0;
    options.sponsored = (data[0] & 8) != 0;
    if (data[0] & 16)
        options.redirect = &linkveil::testing::FakeRedirect;

    if (!linkveil::testing::HoldsInsertion(page)) {
        const linkveil::testing::ModeSet modes {"these modes", options.shortLinks, options.sponsored,
                                                (data[0] & 16) != 0};
        const std::string problem = linkveil::testing::CheckRoundTrip(page, &modes, options.php);
        if (!problem.empty()) {
            std::fprintf(stderr, "round trip: %s\n", problem.c_str());
            std::abort();
        }
    }

    std::string expected = page;
    const int expectedCount = linkveil::literal::LinkMaskPass(expected, options);
    std::string actual = page;
    const int actualCount = linkveil::LinkMaskPass(actual, options);
    if (expectedCount != actualCount || expected != actual)
        Differ("engines differ", options, expectedCount, actualCount, page.size());
    if (!options.shortLinks && !options.sponsored && !options.redirect)
        return 0;

    std::string masked = page;
    linkveil::LinkMaskPass(masked, linkveil::PassOptions {options.php});
    std::string literalAfter = masked;
    const int literalAfterCount = linkveil::literal::LinkMaskPass(literalAfter, options);
    const int afterCount = linkveil::LinkMaskPass(masked, options);
    if (literalAfterCount != afterCount || literalAfter != masked)
        Differ("engines differ on the page processed before without modes", options, literalAfterCount,
               afterCount, page.size());
    if (masked != actual && !linkveil::testing::HoldsHandlersAfterDashes(page))
        Differ("processed before without modes, the page differs", options, afterCount, actualCount,
               page.size());
    std::string again = actual;
    if (const int count = linkveil::LinkMaskPass(again, options); count != 0 || again != actual)
        Differ("a second run changed the page", options, 0, count, page.size());
    if (linkveil::testing::HoldsHandlersAfterDashes(page))
        return 0;
    if (const int count = linkveil::LinkMaskPass(again, linkveil::PassOptions {options.php});
        count != 0 || again != actual)
        Differ("a run without modes changed the page", options, 0, count, page.size());
    return 0;
}
