/*
 * Turns a page read from disk into its rewritten text. RewritePage cuts the bytes at the first
 * zero byte and runs either the undo pass or the link-masking pass over the part before it. It
 * then hands the result to the textDone callback, and PageText::content pairs that text with the
 * untouched tail. Checked and Skipped build PageRun outcomes, and ProcessPageFile runs one PageRun
 * and turns its outcome into a count or -1.
 */
#include "site/PageText.h"

#include "rewrite/LinkMask.h"
#include "rewrite/Undo.h"
#include "site/Messages.h"
#include "site/Paths.h"
#include "site/Reporter.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace linkveil {
namespace page {

namespace {

// Takes out what earlier runs inserted. The anchors left alone are named by their line, so
// the line starts are found first, and only when someone asks.
int UndoPage(std::string& text, const std::string& path, bool php, const PageFileOptions& options)
{
    UndoOptions undo;
    undo.php = php;
    undo.redirectTarget = options.redirectTarget;
    std::vector<std::size_t> lineFeeds;
    if (options.leftAlone) {
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            lineFeeds.push_back(at);
        undo.leftAlone = [&](std::size_t offset, std::string_view why) {
            const auto before = std::lower_bound(lineFeeds.begin(), lineFeeds.end(), offset);
            options.leftAlone(path, 1 + static_cast<std::size_t>(before - lineFeeds.begin()), why);
        };
    }
    return UndoPass(text, undo);
}

} // namespace

// A page without a zero byte (nearly every page) is moved, not copied, so a large page is
// held once, plus its rewrite.
int RewritePage(PageText& page, const std::string& path, Reporter& reporter, const PageFileOptions& options)
{
    const std::size_t zero = page.bytes.find('\0');
    // A zero first byte leaves no text to rewrite: the callback still sees an empty text and the
    // count is 0.
    if (zero == 0) {
        if (options.textDone)
            options.textDone(path, std::string_view());
        return 0;
    }
    try {
        if (zero == std::string::npos) {
            page.text = std::move(page.bytes);
            // Swapping with a fresh string leaves bytes empty and frees whatever the move left in
            // it. tailStart stays npos, so content() has no tail.
            std::string().swap(page.bytes);
        } else {
            page.text = page.bytes.substr(0, zero);
            page.tailStart = zero;
        }
        const bool php = ExtensionOfPath(path) == ".php";
        int count = 0;
        // Undo wins over readOnly. A read-only run counts 0 but still reports its text.
        if (options.undo) {
            count = UndoPage(page.text, path, php, options);
        } else if (!options.readOnly) {
            PassOptions pass;
            pass.php = php;
            pass.shortLinks = options.shortLinks;
            pass.sponsored = options.sponsored;
            pass.redirect = options.redirect;
            count = LinkMaskPass(page.text, pass);
        }
        if (options.textDone)
            options.textDone(path, page.text);
        return count;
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

PageRun::Outcome Skipped(std::string why)
{
    PageRun::Outcome outcome;
    outcome.kind = PageRun::Outcome::Skipped;
    outcome.why = std::move(why);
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
