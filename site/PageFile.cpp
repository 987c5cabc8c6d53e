#include "site/PageFile.h"

#include "rewrite/LinkMask.h"
#include "site/Messages.h"
#include "site/PageFileHooks.h"
#include "site/Paths.h"
#include "site/Reporter.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace linkveil {

std::function<void(const std::string& path)> hooks::afterPageRead;

namespace {

using messages::kReadFailed;
using messages::kWriteFailed;

// The read buffer of the original was file size + 4 in a 32-bit size.
constexpr std::uint64_t kMaxPageSize = UINT32_MAX - 4;

#ifdef _WIN32

// Changes by other programs during a run are not detected on this platform.
struct FileStamp
{
};

std::optional<std::string> ReadBytes(const std::string& path, FileStamp* = nullptr)
{
    std::error_code ec;
    const fs::path p(path);
    if (!fs::is_regular_file(p, ec))
        return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxPageSize)
            return std::nullopt;
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool ReplaceFile(const fs::path& target, const std::string& bytes, const FileStamp* = nullptr)
{
    std::error_code ec;
    if (fs::exists(target, ec)) {
        if (!fs::is_regular_file(target, ec))
            return false;
        if ((fs::status(target, ec).permissions() & fs::perms::owner_write) == fs::perms::none)
            return false;
    }
    fs::path temp = target;
    temp += ".lvtmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

#else

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// What tells one state of a file from another: a page changed by another program
// between our read and our write must not be overwritten with what we read.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeSeconds = 0;
    long mtimeNanoseconds = 0;

    static FileStamp Of(const struct stat& st)
    {
        return {st.st_dev, st.st_ino, st.st_size, static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
    }
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && mtimeSeconds == o.mtimeSeconds &&
               mtimeNanoseconds == o.mtimeNanoseconds;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

std::optional<std::string> ReadBytes(const std::string& path, FileStamp* stamp = nullptr)
{
    // O_NONBLOCK: opening a FIFO named like a page must not wait for a writer.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxPageSize)
        return std::nullopt;

    // Read to the end rather than to the size seen at open, so a page that grows
    // meanwhile is never taken cut.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (bytes.size() > kMaxPageSize)
                return std::nullopt;
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t got = ::read(fd.get(), &bytes[have], bytes.size() - have);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    if (have > kMaxPageSize)
        return std::nullopt;
    // Written to while we read: what we hold may be half old, half new.
    struct stat after {};
    if (::fstat(fd.get(), &after) != 0 || FileStamp::Of(after) != FileStamp::Of(st))
        return std::nullopt;
    if (stamp)
        *stamp = FileStamp::Of(st);
    bytes.resize(have);
    return bytes;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool ReplaceFile(const fs::path& target, const std::string& bytes, const FileStamp* expected = nullptr)
{
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (expected && (!exists || FileStamp::Of(st) != *expected))
        return false;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return false;
        // A page without its owner's write bit is read-only, for root too; access()
        // covers pages of other users.
        if ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".lvtmp-XXXXXX")).string();
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        return false;
    ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);

    bool ok = WriteAll(fd.get(), bytes);
    if (ok && exists) {
        ::fchmod(fd.get(), st.st_mode & 07777);
        // Keeps a page's owner when root rewrites it; fails harmlessly otherwise.
        if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
        }
    } else if (ok) {
        ::fchmod(fd.get(), NewFileMode());
    }
    ok = ok && ::fsync(fd.get()) == 0;
    ok = (::close(fd.release()) == 0) && ok;
    // Last look before the page is replaced: another program may have changed it meanwhile.
    if (ok && expected) {
        struct stat now {};
        ok = ::stat(target.c_str(), &now) == 0 && FileStamp::Of(now) == *expected;
    }
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

#endif

// A page that is a link is written through to what it points at, and the link stays.
fs::path WriteTarget(const std::string& path)
{
    std::error_code ec;
    const fs::path p(path);
    if (!fs::is_symlink(fs::symlink_status(p, ec)))
        return p;
    const fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? p : resolved;
}

std::optional<std::string> ReadPage(const std::string& path, Reporter& reporter, FileStamp* stamp)
{
    std::optional<std::string> bytes;
    try {
        bytes = ReadBytes(path, stamp);
    } catch (const std::exception&) {
        bytes.reset();
    }
    if (!bytes)
        ShowErrorFormatted(reporter, kReadFailed, path);
    return bytes;
}

bool WritePage(const std::string& path, const std::string& bytes, Reporter& reporter, const FileStamp* expected)
{
    bool ok = false;
    try {
        ok = bytes.size() <= kMaxPageSize && ReplaceFile(WriteTarget(path), bytes, expected);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        ShowErrorFormatted(reporter, kWriteFailed, path);
    return ok;
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, Reporter& reporter)
{
    return ReadPage(path, reporter, nullptr);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, Reporter& reporter)
{
    return WritePage(path, bytes, reporter, nullptr);
}

int ProcessPageFile(const std::string& path, Reporter& reporter, PageWrite mode)
{
    FileStamp stamp;
    std::optional<std::string> bytes = ReadPage(path, reporter, &stamp);
    if (!bytes)
        return -1;

    // The page text ends at the first zero byte; what follows it is kept as it is.
    // A page without one (nearly every page) is moved, not copied, so a large page is
    // held once, plus its rewrite.
    const std::size_t zero = bytes->find('\0');
    if (zero == 0)
        return 0;
    std::string page;
    if (zero == std::string::npos) {
        page = std::move(*bytes);
        bytes.reset();
    } else {
        page = bytes->substr(0, zero);
    }

    const int count = LinkMaskPass(page, PassOptions{ExtensionOfPath(path) == ".php"});
    if (count < 1 || mode == PageWrite::DryRun)
        return count;

    if (bytes) {
        page.append(*bytes, zero, std::string::npos);
        bytes.reset();
    }
    if (hooks::afterPageRead)
        hooks::afterPageRead(path);
    return WritePage(path, page, reporter, &stamp) ? count : -1;
}

} // namespace linkveil
