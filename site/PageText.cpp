#include "site/PageText.h"

#include "rewrite/LinkMask.h"
#include "site/Messages.h"
#include "site/Paths.h"
#include "site/Reporter.h"

#include <new>

namespace linkveil {
namespace page {

// A page without a zero byte (nearly every page) is moved, not copied, so a large page is
// held once, plus its rewrite.
int RewritePage(PageText& page, const std::string& path, Reporter& reporter, const PageFileOptions& options)
{
    const std::size_t zero = page.bytes.find('\0');
    if (zero == 0)
        return 0;
    try {
        if (zero == std::string::npos) {
            page.text = std::move(page.bytes);
            std::string().swap(page.bytes);
        } else {
            page.text = page.bytes.substr(0, zero);
            page.tailStart = zero;
        }
        PassOptions pass;
        pass.php = ExtensionOfPath(path) == ".php";
        pass.shortLinks = options.shortLinks;
        pass.sponsored = options.sponsored;
        pass.redirect = options.redirect;
        return LinkMaskPass(page.text, pass);
    } catch (const std::bad_alloc&) {
        ShowErrorFormatted(reporter, messages::kWriteFailed, path, messages::kOutOfMemory);
        return -1;
    }
}

PageRun::Outcome Checked(int count)
{
    PageRun::Outcome outcome;
    outcome.kind = PageRun::Outcome::Checked;
    outcome.count = count;
    return outcome;
}

PageRun::Outcome Skipped(const char* why)
{
    PageRun::Outcome outcome;
    outcome.kind = PageRun::Outcome::Skipped;
    outcome.why = why;
    return outcome;
}

} // namespace page

int ProcessPageFile(const std::string& path, Reporter& reporter, const PageFileOptions& options)
{
    PageRun run(reporter, options);
    const PageRun::Outcome outcome = run.Process(path);
    return outcome.kind == PageRun::Outcome::Checked ? outcome.count : -1;
}

} // namespace linkveil
