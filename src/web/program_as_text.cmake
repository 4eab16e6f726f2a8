# SPDX-License-Identifier: MIT
# Run after emscripten has written the page: its program, the script emscripten puts where the
# shell says {{{ SCRIPT }}}, becomes a text that the browser neither compiles nor runs while it
# reads the page. Compiling the program and its WebAssembly takes the main thread for a while,
# and the browser would paint frame 1 only after it; the page's own starter runs the text once
# frame 1 is on the screen.
#
#     cmake -DPAGE=zaveth-engine.html -P program_as_text.cmake
file(READ "${PAGE}" page)
set(program_tag "<!-- The program -->\n<script>")
string(FIND "${page}" "${program_tag}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE}: no program after its mark")
endif()
string(REPLACE "${program_tag}" "<script type=\"text/plain\" id=\"Program\">" page "${page}")
file(WRITE "${PAGE}" "${page}")
