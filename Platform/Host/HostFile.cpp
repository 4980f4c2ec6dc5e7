// Outside files read safely: opened without blocking, only regular files, of a bounded size.
#include "Platform/Host/Host.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int HostOpenRegularFile(const char* path, size_t maxSize, size_t& size, HostFileFault& fault)
{
    size = 0;
    fault = HostFileFault::kCannotOpen;
    if (path == nullptr || path[0] == 0)
    {
        errno = ENOENT;
        return -1;
    }
    // Without blocking, a FIFO opens at once instead of waiting for a writer; it is then refused
    // as not a regular file, like a device, a socket or a folder.
    int file;
    do
        file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (file < 0 && errno == EINTR);
    if (file < 0)
        return -1;
    struct stat status;
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode))
    {
        fault = HostFileFault::kNotRegularFile;
        close(file);
        errno = EINVAL;
        return -1;
    }
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > maxSize)
    {
        fault = HostFileFault::kTooLarge;
        close(file);
        errno = EFBIG;
        return -1;
    }
    const int flags = fcntl(file, F_GETFL);
    if (flags >= 0)
        fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
    size = static_cast<size_t>(status.st_size);
    fault = HostFileFault::kNone;
    return file;
}

long long HostReadUpTo(int file, char* buffer, size_t capacity)
{
    size_t done = 0;
    while (done < capacity)
    {
        const ssize_t got = read(file, buffer + done, capacity - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}

void HostCloseFile(int file)
{
    close(file);
}

const char* HostFileFaultText(HostFileFault fault)
{
    switch (fault)
    {
        case HostFileFault::kNone: return "was read";
        case HostFileFault::kCannotOpen: return "cannot be opened";
        case HostFileFault::kNotRegularFile: return "is not a regular file";
        case HostFileFault::kTooLarge: return "is too large";
        case HostFileFault::kCannotRead: return "cannot be read";
    }
    return "cannot be read";
}
