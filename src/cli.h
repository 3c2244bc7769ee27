// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line mode: the window's scan and its guarded deletion, driven
// from a terminal or a script. It opens no display and no session bus, so it
// works over SSH: --list prints the scan as aligned text or one JSON
// document, --delete and --delete-safe remove paths through the same guard
// and deletion as the window, after a confirmation on a terminal.
#pragma once

#include <string>

namespace cli {

// Whether the arguments ask for this mode. Without arguments, or with the
// options GTK takes for itself (--display, --gtk-…, --gdk-…, --class, --name),
// the window opens instead.
bool wanted(int argc, char** argv);
// Runs the mode; returns the process exit status: 0 when everything asked
// for was done, 1 when a deletion failed or was refused, 2 for a usage error.
int run(int argc, char** argv);

// Columns a terminal gives the UTF-8 text: two for wide characters, none
// for combining marks.
size_t display_width(const std::string& text);

}  // namespace cli
