// SPDX-License-Identifier: MIT
#pragma once

#include "base/end_now.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the program says about itself on the command line and in its manual page, from one
// source, so that `--help` and the manual cannot tell different stories. The program takes no
// arguments of its own beyond asking for this help and its version; Qt's own options (-platform,
// -display, ...) are left to Qt.
namespace command_line {

inline constexpr char const* program = program_name;

// The application's identity, the same for the desktop entry, the icons, the AppStream metainfo,
// the X11 window class and the Wayland app_id.
inline constexpr char const* application_id = ZAVETH_APP_ID;
inline constexpr char const* organisation_domain = "zavethengine.org";

// Everything `--help` prints.
QString HelpText();
QString VersionText();
// The manual page, in the man macros of troff.
QString ManPage(QString const& date);

// Reads the arguments before the window exists. Returns the exit status when the program is to
// end at once: 0 after printing the help or the version, 2 after an unknown option or an
// argument, with a one-line usage on standard error.
std::optional<int> Handle(QStringList const& arguments);

// The exit statuses the manual lists.
inline constexpr int exit_usage = 2;

} // namespace command_line
