// SPDX-License-Identifier: MIT
#include "base/end_now.h"

#include <cstdio>
#include <cstdlib>

// Reports, flushes, then exits: _Exit may drop buffered output, so fflush with null first writes
// out every stream.
void EndNow(int status, std::string_view message)
{
    if (!message.empty())
        std::fprintf(
            stderr, "%s: %.*s\n", program_name, static_cast<int>(message.size()), message.data());
    std::fflush(nullptr);
    std::_Exit(status);
}
