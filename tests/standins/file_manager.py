#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later

"""A file manager for the tests: owns org.freedesktop.FileManager1 on the
session bus and appends one line per call to the log, written before the call
is answered:  method TAB uri SPACE uri ... TAB startup-id.

--mode answer  replies to every call
--mode fail    replies with an error
--mode silent  never replies, so the caller runs into its time-out
--answer-after SECONDS  with --mode silent: replies after all, that late
--comm NAME    the process name that /proc/PID/comm shows

Prints "ready" once the name is owned; stops on SIGTERM."""

import argparse
import ctypes
import os
import signal

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus, log, mode, answer_after):
        super().__init__(bus, PATH)
        self.log = log
        self.mode = mode
        self.answer_after = answer_after
        self.withheld = []

    def handle(self, method, uris, startup_id, ok, err):
        with open(self.log, "a", encoding="utf-8") as f:
            f.write(f"{method}\t{' '.join(uris)}\t{startup_id}\n")
        if self.mode == "answer":
            ok()
        elif self.mode == "fail":
            err(dbus.exceptions.DBusException("cannot show that", name="org.freedesktop.DBus.Error.Failed"))
        else:
            self.withheld.append((ok, err))
            if self.answer_after is not None:
                GLib.timeout_add(int(self.answer_after * 1000), self.answer_late, ok)

    @staticmethod
    def answer_late(ok):
        ok()
        return False

    @dbus.service.method(NAME, in_signature="ass", out_signature="", async_callbacks=("ok", "err"))
    def ShowItems(self, uris, startup_id, ok, err):
        self.handle("ShowItems", uris, startup_id, ok, err)

    @dbus.service.method(NAME, in_signature="ass", out_signature="", async_callbacks=("ok", "err"))
    def ShowFolders(self, uris, startup_id, ok, err):
        self.handle("ShowFolders", uris, startup_id, ok, err)

    @dbus.service.method(NAME, in_signature="ass", out_signature="", async_callbacks=("ok", "err"))
    def ShowItemProperties(self, uris, startup_id, ok, err):
        self.handle("ShowItemProperties", uris, startup_id, ok, err)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--mode", choices=["answer", "fail", "silent"], default="answer")
    parser.add_argument("--comm")
    parser.add_argument("--answer-after", type=float)
    args = parser.parse_args()

    if args.comm:
        PR_SET_NAME = 15
        ctypes.CDLL(None).prctl(PR_SET_NAME, os.fsencode(args.comm), 0, 0, 0)

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    manager = FileManager(bus, args.log, args.mode, args.answer_after)
    print("ready", flush=True)
    loop.run()
    del manager, name


if __name__ == "__main__":
    main()
