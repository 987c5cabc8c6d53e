#pragma once
// Keeps a page write undoable when the program is told to stop (SIGINT, SIGTERM, SIGHUP):
// the temporary file is removed, or the page is put back from its copy, and then the
// program ends with that signal as it would have without us. A file size limit (SIGXFSZ)
// makes the write fail instead of ending the program. POSIX only.

#include <sys/types.h>

namespace linkveil::posix {

// Installed for the lifetime of one page write. The handlers are installed around writes
// only, not once for the program: outside a write there is nothing to undo, and the
// programs' own handling of these signals (and an ignored SIGHUP under nohup) stays as it is.
// One write at a time per process: a guard made while another lives installs nothing.
class WriteGuard
{
public:
    WriteGuard();
    ~WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

    // Creates the new file `name` in `folder` (mode 0600, never one that exists) and from
    // then on a stop removes it. Its descriptor, or -1 with errno set.
    int CreateRemovedOnStop(int folder, const char* name);
    // From now on a stop copies the first `size` bytes of `backup` over `page`, cuts the
    // page to that size, and then removes the file `name` (the copy) in `folder`.
    void RestoreOnStop(int page, int backup, off_t size, int folder, const char* name);
    // Nothing to undo any more.
    void Clear();

    // Puts the page back from its copy now, as a stop would, and removes the copy when that
    // worked. For failures during the write; signals wait meanwhile.
    bool RestoreNow();

private:
    bool m_installed = false;
};

} // namespace linkveil::posix
