#pragma once
// Moving one page file between disk and the engine. Paths are native 8-bit byte strings.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace linkveil {

class Reporter;

// The points a page write passes, in this order, for a caller that must act at a known
// moment of it (the tests change the page or stop the program there).
enum class WriteStep {
    PageRead, // read and rewritten in memory, nothing written yet
    TemporaryWritten, // replaced beside itself: the new text is in the temporary file, unflushed
    BeforeReplace, // replaced beside itself: flushed, about to take the page's name
    BackupMade, // rewritten in its own file: the old text is in the flushed copy beside it
    PartWritten, // rewritten in its own file: the first part of the new text is over the old
    Written, // the page holds the new text, and no file of ours is left beside it
};

struct PageFileOptions
{
    // Reads, rewrites in memory and checks whatever a write would find out beforehand (the
    // write permissions, the size limit), but writes nothing.
    bool dryRun = false;
    // The opt-in link modes the engine applies (see PassOptions).
    bool shortLinks = false;
    bool sponsored = false;
    // Called at each step a write reaches, with the page's path as given.
    std::function<void(WriteStep step, const std::string& path)> writeStep;
    // Redirect links: called for each absolute full address (raw href value) of an anchor
    // the pass takes; gives the href that replaces it, or nothing for the usual handlers.
    std::function<std::optional<std::string>(std::string_view fullAddress)> redirect;
    // Called when a changed page is about to be written (in a dry run too, where it is
    // not), before anything of it is; false ends the page as failed, the failure reported.
    std::function<bool(const std::string& path)> beforeWrite;
};

// The whole file, or nothing after "Unable to read file: %s". Only regular files
// (or links to them) are opened, so a FIFO or device never blocks.
std::optional<std::string> ReadWholeFile(const std::string& path, Reporter& reporter);

// Replaces the file with `bytes` so that it is all old or all new at any moment. False
// after "Failed to write file %s"; the old file is then untouched.
bool WriteWholeFile(const std::string& path, const std::string& bytes, Reporter& reporter);

// Whether anything is at the path (a link counts, wherever it leads).
bool PathExists(const std::string& path);

// Creates the folder unless it is there. "" or the reason it could not be made.
std::string MakeFolder(const std::string& path);

// Rewrites one page: the number of anchors rewritten (0 or more), or -1 after a failure
// that has been reported. A page that needs no change is never written.
int ProcessPageFile(const std::string& path, Reporter& reporter, const PageFileOptions& options = {});

} // namespace linkveil
