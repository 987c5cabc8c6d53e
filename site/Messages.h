#pragma once
// The site layer's failure texts, word for word as users know them from the dialog
// ("sofware" included). The command line renders them on one line with the reason.

namespace linkveil::messages {

inline constexpr char kReadFailed[] = "Unable to read file: %s";
inline constexpr char kWriteFailed[] = "Failed to write file %s";
inline constexpr char kScanFailed[] = "Unable to scan folder \n\n%s";
inline constexpr char kNoPages[] = "There are no web pages in the folder\n%s";
inline constexpr char kTooManyFiles[] = "There are too many files for this sofware to handle";

} // namespace linkveil::messages
