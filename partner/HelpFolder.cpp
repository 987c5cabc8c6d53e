#include "partner/HelpFolder.h"

#include "site/Paths.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace linkveil::help {

#ifdef _WIN32

std::string ChooseHelpFolder()
{
    char buffer[264];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length == 0 || length >= sizeof buffer)
        return "c:\\";
    return std::string(buffer, length);
}

// The per-user temporary folder is private to its user already.
bool PrepareHelpFile(const std::string&)
{
    return true;
}

#else

namespace {

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A real folder (not a link to one) that we own and that no one else can write to.
bool IsOurClosedFolder(const std::string& path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Our own folder inside a shared one: created owner-only when missing, else accepted only
// when it is ours and closed (the shared folder's sticky bit keeps others from swapping it).
bool EnsureOwnFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsOurClosedFolder(path);
}

std::string TemporaryFolder()
{
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && tmpdir[0] == '/')
        return WithoutTrailingSlashes(tmpdir);
    return "/tmp";
}

} // namespace

std::string ChooseHelpFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsOurClosedFolder(WithoutTrailingSlashes(runtime)))
        return WithoutTrailingSlashes(runtime) + "/";

    const std::string temp = TemporaryFolder();
    if (IsOurClosedFolder(temp))
        return temp == "/" ? temp : temp + "/";

    const std::string base
        = (temp == "/" ? std::string() : temp) + "/linkveil-" + std::to_string(::geteuid());
    if (EnsureOwnFolder(base))
        return base + "/";
    // Another user holds our usual name: a fresh folder of our own instead.
    std::string fresh = base + "-XXXXXX";
    if (::mkdtemp(fresh.data()))
        return fresh + "/";
    // Nowhere safe: the writes will be refused and reported.
    return base + "/";
}

bool PrepareHelpFile(const std::string& path)
{
    std::string folder = FolderOfPathNoSlash(path);
    if (folder.empty() && !path.empty() && path[0] == '/')
        folder = "/";
    if (folder.empty() || !EnsureOwnFolder(folder))
        return false;
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    // Only we can create names in this folder; a link here is not to be followed.
    if (S_ISLNK(st.st_mode))
        return ::unlink(path.c_str()) == 0;
    return true;
}

#endif

} // namespace linkveil::help
