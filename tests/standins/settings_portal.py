#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later

"""A settings portal for the tests: owns org.freedesktop.portal.Desktop and
answers org.freedesktop.portal.Settings.Read for
("org.freedesktop.appearance", "color-scheme") like the real portal, with the
value wrapped in --depth variants (2 by default: a variant inside the reply's
variant). Any other key gets the portal's NotFound error.

--scheme N     the colour scheme to report (0 none, 1 dark, 2 light)
--scheme none  no colour scheme: Read fails with NotFound
--type s       report the scheme as a string instead of an unsigned int

Commands on standard input, one per line:
  set N        change the scheme and emit SettingChanged for it
  emit NS KEY  emit SettingChanged for another namespace and key
  emit-short NS KEY  emit a malformed SettingChanged that lacks the value
Prints "ready" once the name is owned and after each command is done."""

import argparse
import signal
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.Settings"
APPEARANCE = "org.freedesktop.appearance"
SCHEME = "color-scheme"


class NotFound(dbus.exceptions.DBusException):
    _dbus_error_name = "org.freedesktop.portal.Error.NotFound"


class Portal(dbus.service.Object):
    def __init__(self, bus, scheme, kind, depth):
        super().__init__(bus, PATH)
        self.scheme = scheme
        self.kind = kind
        self.depth = depth

    def value(self, depth):
        plain = dbus.String(str(self.scheme)) if self.kind == "s" else dbus.UInt32(int(self.scheme))
        return plain.__class__(plain, variant_level=depth)

    @dbus.service.method(IFACE, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        if namespace != APPEARANCE or key != SCHEME or self.scheme == "none":
            raise NotFound(f"{namespace} {key} not found")
        return self.value(self.depth)

    @dbus.service.signal(IFACE, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scheme", default="0")
    parser.add_argument("--type", dest="kind", choices=["u", "s"], default="u")
    parser.add_argument("--depth", type=int, default=2)
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    portal = Portal(bus, args.scheme, args.kind, args.depth)

    def on_command(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if words[:1] == ["set"] and len(words) == 2:
            portal.scheme = words[1]
            portal.SettingChanged(APPEARANCE, SCHEME, portal.value(1))
        elif words[:1] == ["emit"] and len(words) == 3:
            portal.SettingChanged(words[1], words[2], dbus.UInt32(1, variant_level=1))
        elif words[:1] == ["emit-short"] and len(words) == 3:
            message = dbus.lowlevel.SignalMessage(PATH, IFACE, "SettingChanged")
            message.append(words[1], words[2], signature="ss")
            bus.send_message(message)
        print("ready", flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_command)
    print("ready", flush=True)
    loop.run()
    del portal, name


if __name__ == "__main__":
    main()
