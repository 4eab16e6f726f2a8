# SPDX-License-Identifier: MIT
# Our own targets link this; generated and third-party code does not. Warnings are errors where
# the project's own checks run (.ci/run turns it on), not for everyone who builds it: a newer
# compiler's new warnings must not break a distribution's build.
option(ZAVETH_WERROR "Treat compiler warnings as errors" OFF)
add_library(zaveth_warnings INTERFACE)
target_compile_options(zaveth_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
    $<$<BOOL:${ZAVETH_WERROR}>:-Werror>)
