#include "site/Paths.h"

#include "rewrite/Ascii.h"

#ifdef _WIN32
#include "site/WindowsFiles.h"

#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace linkveil {

namespace {

#ifdef _WIN32

// Paths are in the system's code page. In a double-byte one the second byte of a character
// may have the value of a backslash or a dot, so the search steps over whole characters.
std::size_t FindLast(const std::string& path, char wanted)
{
    std::size_t found = std::string::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == wanted)
            found = i;
        else if (::IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size())
            ++i;
    }
    return found;
}

// Every upper-case letter of the system's code page, byte for byte, as the system lowers them.
void LowerInPlace(std::string& text)
{
    if (!text.empty())
        ::CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
}

#else

// A separator or dot byte never occurs inside a UTF-8 sequence, so plain byte searches
// never match half a character.
std::size_t FindLast(const std::string& path, char wanted)
{
    return path.rfind(wanted);
}

// Only A-Z: other bytes may belong to multibyte (UTF-8) names and must stay as they are.
void LowerInPlace(std::string& text)
{
    for (char& c : text)
        c = LowerAscii(c);
}

#endif

} // namespace

std::string FolderOfPath(const std::string& path)
{
    const auto last = FindLast(path, kSeparator);
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string FolderOfPathNoSlash(const std::string& path)
{
    const auto last = FindLast(path, kSeparator);
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

bool IsFolder(const std::string& path)
{
#ifdef _WIN32
    // By its long path in UTF-16, as every other step takes a path given in the code page.
    const windows::Handle file = windows::OpenShared(windows::LongPath(path), FILE_READ_ATTRIBUTES);
    windows::FileFacts facts;
    return file.valid() && windows::FactsOf(file.get(), facts) && facts.isFolder();
#else
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

std::string ExtensionOfPath(const std::string& path)
{
    const auto dot = FindLast(path, '.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot);
    LowerInPlace(extension);
    return extension;
}

bool IsPageExtension(const std::string& extension)
{
    return extension == ".htm" || extension == ".html" || extension == ".php";
}

} // namespace linkveil
