/*
 * Fills a buffer with a single read from the system's random device; a short read counts as
 * failure, like an error.
 */
#include "Runtime/Utilities/RandomBytes.h"
#include <fcntl.h>
#include <unistd.h>

bool ReadRandomBytes(void* buffer, size_t size)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fd = open("/dev/random", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t got = read(fd, buffer, size);
    close(fd);
    return got >= 0 && size_t(got) == size;
}
