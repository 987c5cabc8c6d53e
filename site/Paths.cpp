#include "site/Paths.h"

namespace linkveil {

namespace {

// Only A-Z: other bytes may belong to multibyte (UTF-8) names and must stay as they are.
char LowerAsciiByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// A separator or dot byte never occurs inside a UTF-8 sequence, so plain byte searches
// never match half a character.
std::string FolderOfPath(const std::string& path)
{
    const auto last = path.rfind(kSeparator);
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string FolderOfPathNoSlash(const std::string& path)
{
    const auto last = path.rfind(kSeparator);
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string ExtensionOfPath(const std::string& path)
{
    const auto dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot);
    for (char& c : extension)
        c = LowerAsciiByte(c);
    return extension;
}

} // namespace linkveil
