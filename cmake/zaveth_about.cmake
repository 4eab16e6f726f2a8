# SPDX-License-Identifier: MIT
# What the program is, written once in src/desktop/about.txt (its summary, an empty line, then its
# description in paragraphs), in the forms that --help and the manual page, the desktop entry,
# the AppStream metainfo and the Debian package each take.
set(about_file ${CMAKE_CURRENT_LIST_DIR}/../src/desktop/about.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${about_file})
file(READ ${about_file} about)
string(FIND "${about}" "\n\n" summary_end)
string(SUBSTRING "${about}" 0 ${summary_end} ZAVETH_SUMMARY)
math(EXPR description_start "${summary_end} + 2")
string(SUBSTRING "${about}" ${description_start} -1 description)
string(STRIP "${description}" description)

# As a title: the desktop entry's comment and the metainfo's summary.
string(SUBSTRING "${ZAVETH_SUMMARY}" 0 1 first)
string(SUBSTRING "${ZAVETH_SUMMARY}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(ZAVETH_SUMMARY_TITLE "${first}${rest}")

# The package's control file shows the lines as they stand, a lone period between paragraphs.
string(REPLACE "\n\n" "\n.\n" ZAVETH_DESCRIPTION_DEB "${description}")

# For the program's own text: a paragraph a line, which --help wraps to the terminal's width.
string(REPLACE "\n\n" "@PARAGRAPH@" paragraphs "${description}")
string(REPLACE "\n" " " paragraphs "${paragraphs}")
string(REPLACE "@PARAGRAPH@" "\n" ZAVETH_DESCRIPTION_LINES "${paragraphs}")

# In the metainfo's XML, a <p> a paragraph.
string(REPLACE "&" "&amp;" xml "${description}")
string(REPLACE "<" "&lt;" xml "${xml}")
string(REPLACE ">" "&gt;" xml "${xml}")
string(REPLACE "\n\n" "@PARAGRAPH@" xml "${xml}")
string(REPLACE "\n" "\n      " xml "${xml}")
string(REPLACE "@PARAGRAPH@" "\n    </p>\n    <p>\n      " xml "${xml}")
set(ZAVETH_DESCRIPTION_XML "<p>\n      ${xml}\n    </p>")
