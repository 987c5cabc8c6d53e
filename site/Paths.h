#pragma once
// Path operations on native 8-bit paths with the platform's separator.

#include <string>

namespace linkveil {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Up to and including the last separator; "" when there is none.
std::string FolderOfPath(const std::string& path);
// Up to, not including, the last separator; "" when there is none.
std::string FolderOfPathNoSlash(const std::string& path);
// Whether a folder is at the path (links followed).
bool IsFolder(const std::string& path);

// From the last "." (anywhere in the path) to the end, lower-cased; the whole path when none.
// On Windows paths are in the system's code page: the searches step over double-byte
// characters and its upper-case letters are lowered; elsewhere only A-Z are.
std::string ExtensionOfPath(const std::string& path);

// True for ".htm", ".html" and ".php" exactly (ExtensionOfPath has lower-cased it).
bool IsPageExtension(const std::string& extension);

} // namespace linkveil
