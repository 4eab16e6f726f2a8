// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// The name the program signs its messages with.
inline constexpr char const* program_name = "zaveth-engine";

// Ends the program at once with `status`, from wherever it is: inside a pump, inside the frame
// loop that never returns, inside Qt's own code. `message`, where there is one, goes to standard
// error first, signed with the program's name. What was written before is flushed; nothing else
// runs: no destructors and no exit handlers, which would tear Qt's objects down in an order of
// their own while the window may still be half made.
[[noreturn]] void EndNow(int status, std::string_view message = {});
