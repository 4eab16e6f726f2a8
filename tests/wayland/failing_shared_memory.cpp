// SPDX-License-Identifier: MIT
// Loaded into the program under test with LD_PRELOAD: makes one step of having the frames' shared
// memory fail, the one ZAVETH_FAIL names (memfd_create, ftruncate or mmap), until that file is
// closed. Every other call goes straight to the kernel, as the C library's own would.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int frames_memory = -1;

bool Failing(char const* step)
{
    char const* failing = std::getenv("ZAVETH_FAIL");
    return failing && std::strcmp(failing, step) == 0;
}

} // namespace

extern "C" {

int memfd_create(char const* name, unsigned flags)
{
    bool const frames = std::strcmp(name, "zaveth-engine frames") == 0;
    if (frames && Failing("memfd_create")) {
        errno = EMFILE;
        return -1;
    }
    int const fd = static_cast<int>(syscall(SYS_memfd_create, name, flags));
    if (frames)
        frames_memory = fd;
    return fd;
}

// Closed, the frames' file's number may be taken again by another, Qt's own shared memory say.
int close(int fd)
{
    if (fd == frames_memory)
        frames_memory = -1;
    return static_cast<int>(syscall(SYS_close, fd));
}

int ftruncate(int fd, off_t length)
{
    if (fd >= 0 && fd == frames_memory && Failing("ftruncate")) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    if (fd >= 0 && fd == frames_memory && Failing("mmap")) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    // The kernel answers with the address it mapped.
    long const mapped = syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    return reinterpret_cast<void*>(mapped); // NOLINT(performance-no-int-to-ptr)
}
}
