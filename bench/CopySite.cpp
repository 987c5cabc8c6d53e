// The floor for a whole-site run: read every page of a site and write each one back
// whole (a temporary file beside it, then a rename), with no rewriting at all.
//   bench_copy_site FOLDER [--sync]    --sync also flushes each file to the disk,
//                                       as the program's page writes do

#include "site/Paths.h"
#include "site/Update.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool CopyBack(const std::string& path, bool sync, std::vector<char>& buffer)
{
    const int in = ::open(path.c_str(), O_RDONLY);
    if (in < 0)
        return false;
    std::size_t size = 0;
    for (;;) {
        if (buffer.size() - size < 65536)
            buffer.resize(buffer.size() * 2 + 65536);
        const ssize_t got = ::read(in, buffer.data() + size, buffer.size() - size);
        if (got <= 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    ::close(in);
    const std::string temp = path + ".copy";
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        return false;
    const bool written = ::write(out, buffer.data(), size) == static_cast<ssize_t>(size);
    if (sync)
        ::fsync(out);
    ::close(out);
    return written && ::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_copy_site FOLDER [--sync]\n");
        return 2;
    }
    const bool sync = argc > 2 && std::strcmp(argv[2], "--sync") == 0;
    std::vector<char> buffer;
    int pages = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(argv[1])) {
        const std::string path = item.path().string();
        if (item.is_regular_file() && linkveil::IsPageExtension(linkveil::ExtensionOfPath(path))) {
            if (!CopyBack(path, sync, buffer)) {
                std::perror(path.c_str());
                return 1;
            }
            ++pages;
        }
    }
    std::printf("%d pages copied\n", pages);
    return 0;
}
