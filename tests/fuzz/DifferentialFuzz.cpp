// libFuzzer target: the program's engine against the literal reference. The first
// byte picks how the rest is read: as a page itself, or as choices of the pieces the
// rules look at (which reaches deep marker interplay far sooner).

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

    std::string expected = page;
    const int expectedCount = linkveil::literal::LinkMaskPass(expected);
    std::string actual = page;
    const int actualCount = linkveil::LinkMaskPass(actual);
    if (expectedCount != actualCount || expected != actual) {
        std::fprintf(stderr, "engines differ: reference %d, program %d on a page of %zu bytes\n", expectedCount,
                     actualCount, page.size());
        std::abort();
    }
    return 0;
}
