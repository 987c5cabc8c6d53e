#include "site/WriteGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace linkveil::posix {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

enum Phase : int { kNothing = 0, kRemove = 1, kRestore = 2 };

// What the handler undoes. Filled in with the stop signals blocked, read only by the handler
// and by RestoreNow, so every step below is async-signal-safe.
struct Undo
{
    volatile std::sig_atomic_t phase = kNothing;
    int folder = -1;
    int page = -1;
    int backup = -1;
    off_t size = 0;
    char name[1024] = {};
#ifdef __linux__
    pid_t thread = 0;
    pthread_t writer {};
#endif
};

Undo g_undo;
bool g_active = false;
bool g_replaced[kStopSignalCount] = {};
struct sigaction g_previous[kStopSignalCount];
struct sigaction g_previousFileSize;

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals)
        sigaddset(&set, signal);
    return set;
}

// The copy back over the page: pread, pwrite, ftruncate and fsync only.
bool CopyBack()
{
    static char buffer[1 << 16];
    off_t done = 0;
    while (done < g_undo.size) {
        off_t want = g_undo.size - done;
        if (want > static_cast<off_t>(sizeof buffer))
            want = sizeof buffer;
        const ssize_t got = ::pread(g_undo.backup, buffer, static_cast<std::size_t>(want), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        for (ssize_t put = 0; put < got;) {
            const ssize_t n
                = ::pwrite(g_undo.page, buffer + put, static_cast<std::size_t>(got - put), done + put);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            put += n;
        }
        done += got;
    }
    if (::ftruncate(g_undo.page, g_undo.size) != 0)
        return false;
    return ::fsync(g_undo.page) == 0;
}

bool UndoWrite()
{
    bool restored = true;
    if (g_undo.phase == kRemove) {
        ::unlinkat(g_undo.folder, g_undo.name, 0);
    } else if (g_undo.phase == kRestore) {
        // A copy that could not be put back stays, so the old text is never lost.
        restored = CopyBack();
        if (restored)
            ::unlinkat(g_undo.folder, g_undo.name, 0);
    }
    g_undo.phase = kNothing;
    return restored;
}

extern "C" void OnStop(int signal)
{
#ifdef __linux__
    // Delivered to another thread of the program: the writer undoes its own write.
    if (static_cast<pid_t>(::syscall(SYS_gettid)) != g_undo.thread) {
        ::pthread_kill(g_undo.writer, signal);
        return;
    }
#endif
    UndoWrite();
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

class StopSignalsHeld
{
public:
    StopSignalsHeld()
    {
        const sigset_t set = StopSignals();
        ::pthread_sigmask(SIG_BLOCK, &set, &m_previous);
    }
    ~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous;
};

} // namespace

WriteGuard::WriteGuard()
{
    if (g_active)
        return;
    g_active = true;
    m_installed = true;
    StopSignalsHeld held;
    g_undo.phase = kNothing;
#ifdef __linux__
    g_undo.thread = static_cast<pid_t>(::syscall(SYS_gettid));
    g_undo.writer = ::pthread_self();
#endif
    struct sigaction action
    {
    };
    action.sa_handler = OnStop;
    action.sa_mask = StopSignals();
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kStopSignalCount; ++i) {
        g_replaced[i] = false;
        if (::sigaction(kStopSignals[i], nullptr, &g_previous[i]) != 0)
            continue;
        // A signal the user has the program ignore (SIGHUP under nohup) stays ignored.
        if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN)
            continue;
        g_replaced[i] = ::sigaction(kStopSignals[i], &action, nullptr) == 0;
    }
    // Past the size limit a write then fails with EFBIG instead of ending the program.
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &g_previousFileSize);
}

WriteGuard::~WriteGuard()
{
    if (!m_installed)
        return;
    StopSignalsHeld held;
    g_undo.phase = kNothing;
    for (int i = 0; i < kStopSignalCount; ++i) {
        if (g_replaced[i])
            ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
    }
    ::sigaction(SIGXFSZ, &g_previousFileSize, nullptr);
    g_active = false;
}

int WriteGuard::CreateRemovedOnStop(int folder, const char* name)
{
    if (std::strlen(name) >= sizeof g_undo.name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Held from before the file exists until it is recorded, so no stop can come between.
    StopSignalsHeld held;
    const int fd = ::openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    g_undo.folder = folder;
    std::strcpy(g_undo.name, name);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_undo.phase = kRemove;
    return fd;
}

void WriteGuard::RestoreOnStop(int page, int backup, off_t size, int folder, const char* name)
{
    if (std::strlen(name) >= sizeof g_undo.name)
        return;
    StopSignalsHeld held;
    g_undo.page = page;
    g_undo.backup = backup;
    g_undo.size = size;
    g_undo.folder = folder;
    std::strcpy(g_undo.name, name);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_undo.phase = kRestore;
}

void WriteGuard::Clear()
{
    StopSignalsHeld held;
    g_undo.phase = kNothing;
}

bool WriteGuard::RestoreNow()
{
    StopSignalsHeld held;
    const int saved = errno;
    const bool restored = UndoWrite();
    errno = saved;
    return restored;
}

} // namespace linkveil::posix
