#pragma once
// Moving one page file between disk and the engine. Paths are native 8-bit byte strings.

#include <optional>
#include <string>

namespace linkveil {

class Reporter;

// The whole file, or nothing after "Unable to read file: %s". Only regular files
// (or links to them) are opened, so a FIFO or device never blocks.
std::optional<std::string> ReadWholeFile(const std::string& path, Reporter& reporter);

// Replaces the file with `bytes` atomically (a new file beside it, renamed over it after a
// complete flushed write). False after "Failed to write file %s"; the old file is untouched.
bool WriteWholeFile(const std::string& path, const std::string& bytes, Reporter& reporter);

enum class PageWrite { Write, DryRun };

// Rewrites one page: the number of anchors rewritten (0 or more), or -1 after a failure
// that has been reported. A page that needs no change is never written.
int ProcessPageFile(const std::string& path, Reporter& reporter, PageWrite mode = PageWrite::Write);

} // namespace linkveil
