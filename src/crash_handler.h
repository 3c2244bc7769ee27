// SPDX-License-Identifier: GPL-3.0-or-later
// The crash handler: catches the fatal signals of the process, writes a
// plain-text report, and starts a small shell script in a child process that
// asks the user for a description (zenity) and opens a pre-addressed mail
// (xdg-open). The process then dies with the signal it received.
//
// The fault may have happened anywhere, inside the allocator or with a lock
// held, while other threads go on running. So install() prepares everything
// the handler needs — the report path, every fixed line, the script, the time
// zone offset, an alternate signal stack, the unwinder — and the handler
// itself makes only calls that are safe in a signal handler: no allocation,
// no stdio, no locks, no environment lookups.
//
// Threads: install() runs once, first thing in main, before any other thread
// exists. The handler runs on whichever thread faulted. The rest are pure
// functions for the tests.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

class CrashHandler {
 public:
  // Handles SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL and SIGTRAP, each at
  // most once (the disposition is reset on entry).
  static void install();

  // "SIGSEGV (Segmentation fault)" and the like; "Unknown signal" otherwise.
  static const char* signalName(int sig);
  // $XDG_RUNTIME_DIR, or /tmp when it is unset or empty, followed by
  // "/Brellvane_crash.txt".
  static std::string crashFilePath();
  // LANG, LC_ALL or LANGUAGE begins with "de".
  static bool isGerman();

  // Every byte but ASCII letters, digits and "-._~/" as "%XX" (upper case).
  static std::string url_escape(std::string_view text);
  // text in single quotes for /bin/bash, each inner ' written as '\''.
  static std::string shell_quote(std::string_view text);
  // "YYYY-MM-DD HH:MM:SS" of t moved by utc_offset seconds, computed without
  // the C library's time zone code. out receives 19 characters and a NUL.
  static void format_time(time_t t, long utc_offset, char out[20]);
  // Opens path for a new report, emptied, or answers -1 when the place is not
  // safe to write: a link, a directory, a device or pipe, a file with other
  // names, or one that another user owns. Never blocks.
  static int open_report(const char* path);
};
