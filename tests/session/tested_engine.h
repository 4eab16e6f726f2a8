// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <string>

namespace xtest {

// The program the tests start: this build's own, or where ZAVETH_TESTED_ENGINE names one,
// another build's of the same sources (the sanitizer build's, which builds no such tests itself).
inline std::string Engine()
{
    char const* other = std::getenv("ZAVETH_TESTED_ENGINE");
    return other && *other ? std::string(other) : std::string(ZAVETH_ENGINE);
}

} // namespace xtest
