#pragma once
// Inside the page layer: what every page goes through, in one place for all platforms. Only
// how a page is opened, read, known and written differs; each platform file has its own
// OpenPage for that (with its `Id`, which tells one file from another, and its `Stamp`,
// one state of a file) and, beside it, these functions, which the templates below find
// through their OpenPage argument:
//
//   std::string OpenNamed(OpenPage&, const std::string& path);     // for reading, links followed
//   std::string OpenToReplace(OpenPage&, const std::string& path, bool& exists);
//   OpenPage::Id IdOf(const OpenPage&);
//   std::string ReadOpenPage(const OpenPage&, std::string& bytes); // the whole open page
//   OpenPage::Stamp DoneReading(OpenPage&);                        // the state as read
//   std::string WriteBlocker(const OpenPage&, bool exists, std::uint64_t size);
//   std::string WriteAt(const OpenPage&, bool exists, const Content&, const OpenPage::Stamp* expected,
//                       const PageFileOptions&, const std::string& path, OpenPage::Id& written);
//
// Those that can fail give "" or the reason they failed; `exists` is false for a file
// about to be made.

#include "site/Messages.h"
#include "site/PageFile.h"
#include "site/PageRun.h"
#include "site/PageText.h"
#include "site/Reporter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace linkveil::page {

// Reads an open page whole with `read(into, room, got)`, which gives "" or the reason it
// failed. `size` is the page's size when it was opened; the read goes on to the end rather
// than to that size, so a page that grows meanwhile is never taken cut.
template<class Read> std::string ReadToEnd(std::uint64_t size, std::string& bytes, Read read)
{
    // Refused as soon as the size is known, before a byte is read.
    if (size > kMaxPageSize)
        return messages::kPageTooLarge;
    try {
        bytes.resize(static_cast<std::size_t>(size) + 1);
        std::size_t have = 0;
        for (;;) {
            if (have == bytes.size()) {
                if (bytes.size() > kMaxPageSize)
                    return messages::kPageTooLarge;
                bytes.resize(bytes.size() * 2);
            }
            std::size_t got = 0;
            std::string reason = read(&bytes[have], bytes.size() - have, got);
            if (!reason.empty())
                return reason;
            if (got == 0)
                break;
            have += got;
        }
        if (have > kMaxPageSize)
            return messages::kPageTooLarge;
        bytes.resize(have);
    } catch (const std::bad_alloc&) {
        std::string().swap(bytes);
        return messages::kOutOfMemory;
    }
    return {};
}

// Writes the new content over the old text of a page rewritten in its own file, with
// `write(data, size, offset)`: the first piece, then the rest, so a caller can act in
// between. False when a write failed.
template<class Write>
bool WriteOver(const Content& content, const PageFileOptions& options, const std::string& path, Write write)
{
    const std::size_t first = std::min(content.text.size(), kFirstPiece);
    bool ok = write(content.text.data(), first, 0);
    if (ok && first < content.size())
        Notify(options, WriteStep::PartWritten, path);
    ok = ok && write(content.text.data() + first, content.text.size() - first, first);
    return ok && write(content.tail.data(), content.tail.size(), content.text.size());
}

// What a run of pages keeps from one page to the next, whatever the platform.
template<class OpenPage> struct RunState
{
    RunState(Reporter& r, PageFileOptions o)
        : reporter(r)
        , options(std::move(o))
    {
    }

    Reporter& reporter;
    PageFileOptions options;
    // The files checked so far, each with the name it was checked under, so that one
    // reached by several names is checked once.
    std::map<typename OpenPage::Id, std::string> seen;
};

// Reads, rewrites and writes a page opened (or not) with `reason` as the outcome of the
// opening, named `path` in messages.
template<class OpenPage>
PageRun::Outcome ProcessOpened(RunState<OpenPage>& run, OpenPage& page, std::string reason,
                               const std::string& path)
{
    const PageFileOptions& options = run.options;
    if (reason.empty()) {
        const auto checked = run.seen.find(IdOf(page));
        if (checked != run.seen.end())
            return Skipped(FormatMessage(messages::kSkippedSameFile, checked->second));
    }
    PageText text;
    if (reason.empty())
        reason = ReadOpenPage(page, text.bytes);
    if (!reason.empty()) {
        ShowErrorFormatted(run.reporter, messages::kReadFailed, path, reason);
        return {};
    }
    const typename OpenPage::Stamp stamp = DoneReading(page);

    const int count = RewritePage(text, path, run.reporter, options);
    if (count < 0)
        return {};
    run.seen.emplace(IdOf(page), path);
    if (count == 0)
        return Checked(0);

    // Refused as soon as the size of the result is known, before anything is built or written.
    reason = WriteBlocker(page, true, text.content().size());
    if (reason.empty() && options.beforeWrite && !options.beforeWrite(path))
        return {};
    if (reason.empty() && !options.dryRun) {
        Notify(options, WriteStep::PageRead, path);
        typename OpenPage::Id written = IdOf(page);
        reason = WriteAt(page, true, text.content(), &stamp, options, path, written);
        // A link met later that leads to the page's new file is the same page.
        run.seen.emplace(written, path);
    }
    if (!reason.empty()) {
        ShowErrorFormatted(run.reporter, messages::kWriteFailed, path, reason);
        return {};
    }
    return Checked(count);
}

// One page named by its path, as ProcessPageFile takes it.
template<class OpenPage> PageRun::Outcome ProcessNamed(RunState<OpenPage>& run, const std::string& path)
{
    OpenPage page;
    std::string reason = OpenNamed(page, path);
    return ProcessOpened(run, page, std::move(reason), path);
}

template<class OpenPage> std::optional<std::string> ReadWhole(const std::string& path, Reporter& reporter)
{
    OpenPage page;
    std::string reason = OpenNamed(page, path);
    std::string bytes;
    if (reason.empty())
        reason = ReadOpenPage(page, bytes);
    if (!reason.empty()) {
        ShowErrorFormatted(reporter, messages::kReadFailed, path, reason);
        return std::nullopt;
    }
    return bytes;
}

// A file that is a link is written through to what it points at, and the link stays.
template<class OpenPage>
bool WriteWhole(const std::string& path, const std::string& bytes, Reporter& reporter)
{
    OpenPage page;
    bool exists = false;
    std::string reason = OpenToReplace(page, path, exists);
    if (reason.empty())
        reason = WriteBlocker(page, exists, bytes.size());
    if (reason.empty()) {
        typename OpenPage::Id written;
        reason = WriteAt(page, exists, Content {bytes, {}}, nullptr, PageFileOptions {}, path, written);
    }
    if (!reason.empty()) {
        ShowErrorFormatted(reporter, messages::kWriteFailed, path, reason);
        return false;
    }
    return true;
}

} // namespace linkveil::page
