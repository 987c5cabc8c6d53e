#pragma once
// The site layer's failure texts, word for word as users know them from the dialog
// ("sofware" included). The command line renders them on one line with the reason.

namespace linkveil::messages {

inline constexpr char kReadFailed[] = "Unable to read file: %s";
inline constexpr char kWriteFailed[] = "Failed to write file %s";
inline constexpr char kRemoveFailed[] = "Unable to remove %s";
inline constexpr char kScanFailed[] = "Unable to scan folder \n\n%s";
inline constexpr char kNoPages[] = "There are no web pages in the folder\n%s";
// "sofware" stays misspelt: scripts and support notes look for these exact words.
inline constexpr char kTooManyFiles[] = "There are too many files for this sofware to handle";

// Reasons of our own, where the system has none to give.
inline constexpr char kPageChanged[] = "The page changed while it was being processed";
inline constexpr char kPageTooLarge[] = "The page exceeds the 4 GB limit";
inline constexpr char kResultTooLarge[] = "The result would exceed the 4 GB limit";
inline constexpr char kOutOfMemory[] = "Out of memory";
inline constexpr char kNotRegularFile[] = "Not a regular file";

// Why a site run passes over a page, for a caller that lists them.
inline constexpr char kSkippedOutsideLink[] = "a link to a file outside the site folder";
inline constexpr char kSkippedSameFile[] = "the same file as %s, checked already";

} // namespace linkveil::messages
