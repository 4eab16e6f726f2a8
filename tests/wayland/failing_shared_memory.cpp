// SPDX-License-Identifier: MIT
// Loaded into the program under test with LD_PRELOAD: makes one step of having the frames' shared
// memory fail, the one ZAVETH_FAIL names (memfd_create, ftruncate or mmap). Every other call
// goes straight to the kernel, as the C library's own would.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool Failing(char const* step)
{
    char const* failing = std::getenv("ZAVETH_FAIL");
    return failing && std::strcmp(failing, step) == 0;
}

constexpr char frames_name[] = "zaveth-engine frames";

// Whether `fd` is the frames' shared memory, told by the file it names now, not by a number
// kept from its making, which a closed file gives up to the next one opened (Qt's own shared
// memory, say).
bool IsFramesMemory(int fd)
{
    if (fd < 0)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    char target[256] = {};
    ssize_t const length = readlink(path, target, sizeof target - 1);
    constexpr char prefix[] = "/memfd:";
    return length > 0 && std::strncmp(target, prefix, sizeof prefix - 1) == 0
        && std::strncmp(target + sizeof prefix - 1, frames_name, sizeof frames_name - 1) == 0;
}

} // namespace

extern "C" {

int memfd_create(char const* name, unsigned flags)
{
    if (std::strcmp(name, frames_name) == 0 && Failing("memfd_create")) {
        errno = EMFILE;
        return -1;
    }
    return static_cast<int>(syscall(SYS_memfd_create, name, flags));
}

int ftruncate(int fd, off_t length)
{
    if (Failing("ftruncate") && IsFramesMemory(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    if (Failing("mmap") && IsFramesMemory(fd)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    // The kernel answers with the address it mapped.
    long const mapped = syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    return reinterpret_cast<void*>(mapped); // NOLINT(performance-no-int-to-ptr)
}
}
