#include "site/WindowsFiles.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <random>
#include <vector>

namespace linkveil::windows {

namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

} // namespace

// The close keeps GetLastError as it was, so a Handle dropped on a failure path does not hide the
// error the caller is about to read.
void Handle::reset(HANDLE handle)
{
    if (valid()) {
        const DWORD saved = ::GetLastError();
        ::CloseHandle(m_handle);
        ::SetLastError(saved);
    }
    m_handle = handle;
}

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    // The length is passed instead of -1, so no terminator is counted and `needed` is exactly the
    // string's length; a failed conversion gives 0 and an empty result.
    const int needed = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(needed, 0)), L'\0');
    if (needed > 0)
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), needed);
    return wide;
}

std::string Narrow(const std::wstring& text, bool* exact)
{
    if (exact)
        *exact = true;
    if (text.empty())
        return std::string();
    const int size = static_cast<int>(text.size());
    BOOL defaulted = FALSE;
    // No best fit: a name must never come back as another name that exists.
    const int needed = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                             nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(std::max(needed, 0)), '\0');
    // Only the second call reports `defaulted`, so `exact` is false just when this pass put in a
    // replacement character.
    if (needed > 0)
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, narrow.data(), needed, nullptr,
                              &defaulted);
    if (exact)
        *exact = !defaulted;
    return narrow;
}

std::wstring LongPath(const std::wstring& path)
{
    if (StartsWith(path, kLongPrefix))
        return path;
    // GetFullPathNameW takes no empty name, so "" becomes the current folder.
    const std::wstring given = path.empty() ? std::wstring(L".") : path;
    std::wstring full(MAX_PATH, L'\0');
    // A buffer too small makes the call return the size it needs, terminator included; success
    // returns the length without it. Example: a 300-character path first returns 301, the buffer
    // grows to 301, and the second call returns 300.
    for (;;) {
        const DWORD got
            = ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (got == 0)
            return given; // the system's own error follows from its use
        if (got < full.size()) {
            full.resize(got);
            break;
        }
        full.resize(got);
    }
    // Device paths (\\.\) keep their form.
    if (StartsWith(full, L"\\\\.\\") || StartsWith(full, kLongPrefix))
        return full; // a device path, or long already
    // \\server\share\x becomes \\?\UNC\server\share\x; substr(2) drops the two leading
    // backslashes.
    if (StartsWith(full, L"\\\\"))
        return kLongUncPrefix + full.substr(2);
    return kLongPrefix + full;
}

std::wstring LongPath(const std::string& path)
{
    return LongPath(Wide(path));
}

std::wstring FolderOf(const std::wstring& path)
{
    // The folder keeps its trailing separator; a bare name has no folder and gives "".
    const std::size_t last = path.find_last_of(L"\\/");
    return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

std::wstring NameOf(const std::wstring& path)
{
    const std::size_t last = path.find_last_of(L"\\/");
    return last == std::wstring::npos ? path : path.substr(last + 1);
}

int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_DELETE_PENDING:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    default:
        return EIO;
    }
}

// Both queries must succeed: only the basic information carries the change time, and only the
// other one carries the volume, index, size and link count.
bool FactsOf(HANDLE file, FileFacts& facts)
{
    BY_HANDLE_FILE_INFORMATION info {};
    FILE_BASIC_INFO basic {};
    if (!::GetFileInformationByHandle(file, &info)
        || !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return false;
    facts.id.volume = info.dwVolumeSerialNumber;
    facts.id.index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    facts.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.attributes = info.dwFileAttributes;
    facts.links = info.nNumberOfLinks;
    facts.created = basic.CreationTime.QuadPart;
    facts.modified = basic.LastWriteTime.QuadPart;
    facts.changed = basic.ChangeTime.QuadPart;
    return true;
}

Handle OpenShared(const std::wstring& path, DWORD access)
{
    // Backup semantics: a folder opens too, so that it can be told from a file.
    return Handle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool FinalPath(HANDLE file, std::wstring& path)
{
    // The same grow-and-retry sizing as in LongPath.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0)
            return false;
        if (got < buffer.size()) {
            buffer.resize(got);
            path = LongPath(buffer);
            return true;
        }
        buffer.resize(got);
    }
}

bool PathInside(const std::wstring& path, const std::wstring& folder)
{
    std::wstring base = folder;
    // Trailing separators are dropped, but at least one character always stays.
    while (base.size() > 1 && (base.back() == L'\\' || base.back() == L'/'))
        base.pop_back();
    if (path.size() < base.size())
        return false;
    if (::CompareStringOrdinal(path.data(), static_cast<int>(base.size()), base.data(),
                               static_cast<int>(base.size()), TRUE)
        != CSTR_EQUAL)
        return false;
    // The character after the match must start a new name. Example: "C:\site2\a" is not inside
    // "C:\site", because '2' follows. The last test covers a base left as a single backslash.
    return path.size() == base.size() || path[base.size()] == L'\\' || base.back() == L'\\';
}

std::wstring BesideName(const std::wstring& name, const std::wstring& tag, const std::wstring& random,
                        std::size_t limit)
{
    // `fixed` counts the leading dot, the tag and the random part. Example: limit 255, a 4-unit
    // tag and 6 random letters give fixed 11, so at most 244 units of the name are kept. When
    // limit is not above fixed, none of the name is kept.
    const std::size_t fixed = 1 + tag.size() + random.size();
    std::size_t keep = limit > fixed ? limit - fixed : 0;
    if (keep >= name.size()) {
        keep = name.size();
    } else if (keep > 0 && IS_LOW_SURROGATE(name[keep])) {
        --keep; // never half a character
    }
    return L"." + name.substr(0, keep) + tag + random;
}

std::wstring RandomSuffix()
{
    static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // The array size counts the terminating L'\0', so subtracting 2 gives 61, the index of the
    // last of the 62 letters and digits.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters / sizeof kLetters[0]) - 2);
    std::wstring suffix(6, L'X');
    for (wchar_t& c : suffix)
        c = kLetters[pick(device)];
    return suffix;
}

bool RunsOnWine()
{
    // Looked up once per process through a static initialiser; later calls return the stored
    // answer.
    static const bool wine = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

bool WriteAll(HANDLE file, const char* data, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        // Each call asks for at most 1 GiB, so the count always fits in a DWORD.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        OVERLAPPED at {};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD put = 0;
        if (!::WriteFile(file, data + done, want, &put, &at))
            return false;
        // A write that reports success with no bytes is turned into a failure, so the loop cannot
        // spin forever.
        if (put == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += put;
    }
    return true;
}

bool CopyBytes(HANDLE from, HANDLE to, std::uint64_t size)
{
    std::vector<char> buffer(1 << 16);
    std::uint64_t done = 0;
    while (done < size) {
        // Reads go in 64 KiB pieces, and each piece is written at the same offset it was read
        // from.
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(size - done, buffer.size()));
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD>(done);
        at.OffsetHigh = static_cast<DWORD>(done >> 32);
        DWORD got = 0;
        if (!::ReadFile(from, buffer.data(), want, &got, &at))
            return false;
        if (got == 0) {
            ::SetLastError(ERROR_HANDLE_EOF); // shorter than it was: changed under us
            return false;
        }
        if (!WriteAll(to, buffer.data(), got, done))
            return false;
        done += got;
    }
    return true;
}

} // namespace linkveil::windows
