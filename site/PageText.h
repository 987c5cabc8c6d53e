#pragma once
// Inside the page layer: a page's text as read and rewritten, shared by the ways of
// reading and writing pages on each platform.

#include "site/PageFile.h"
#include "site/PageRun.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace linkveil {

class Reporter;

namespace page {

// The read buffer of the original was file size + 4 in a 32-bit size.
constexpr std::uint64_t kMaxPageSize = UINT32_MAX - 4;

// Written in pieces of this size when a page is rewritten in its own file, so a caller
// can act between the first piece and the rest.
constexpr std::size_t kFirstPiece = 1 << 16;

inline void Notify(const PageFileOptions& options, WriteStep step, const std::string& path)
{
    if (options.writeStep)
        options.writeStep(step, path);
}

// What a rewritten page is written as: its rewritten text, then what followed the text's
// first zero byte in the file, taken as it was. Held as two views, so a large tail is
// never copied to be written.
struct Content
{
    std::string_view text;
    std::string_view tail;
    std::uint64_t size() const { return text.size() + tail.size(); }
};

// A page as read and rewritten.
struct PageText
{
    std::string bytes; // the file as read, where it still matters (its tail)
    std::string text; // the page text, rewritten
    std::size_t tailStart = std::string::npos;

    Content content() const
    {
        return {text,
                tailStart == std::string::npos ? std::string_view()
                                               : std::string_view(bytes).substr(tailStart)};
    }
};

// Runs the engine over the page text, which ends at the first zero byte; what follows that
// byte is kept as it is. The number of anchors rewritten, or -1 after a reported failure.
int RewritePage(PageText& page, const std::string& path, Reporter& reporter, const PageFileOptions& options);

PageRun::Outcome Checked(int count);
PageRun::Outcome Skipped(std::string why);

} // namespace page
} // namespace linkveil
