#!/usr/bin/python3
"""Stands in for kio-fuse on the session bus that DBUS_SESSION_BUS_ADDRESS
names: org.kde.KIOFuse answers mountUrl as kio-fuse does, by the URL:
  ".../missing..."  fails with CannotMount and kio-fuse's wording,
  ".../timeout..."  fails with the bus's Timeout error,
  ".../timedout..." fails with the bus's TimedOut error,
  ".../nopath..."   answers with an empty path,
  ".../slow..."     answers after 300 ms, after the others,
  ".../hang..."     never answers,
  anything else     gives /fake-kio-fuse/ + the URL's host and decoded path.
Prints "ready" once it holds the name, then "asked URL" for each call."""

import sys
import urllib.parse

from gi.repository import Gio, GLib

XML = """<node><interface name="org.kde.KIOFuse.VFS">
<method name="mountUrl"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
</interface></node>"""

hung = []  # kept, so that they are never answered


def local_path(url):
    rest = url.split("://", 1)[1]
    return "/fake-kio-fuse/" + urllib.parse.unquote(rest)


def on_call(connection, sender, path, interface, method, params, invocation):
    url = params.unpack()[0]
    print("asked", url, flush=True)
    if "missing" in url:
        invocation.return_dbus_error("org.kde.KIOFuse.VFS.Error.CannotMount",
                                     "KIOFuse failed to mount %s: No such file or directory" % url)
    elif "timedout" in url:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.TimedOut", "Connection timed out")
    elif "timeout" in url:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.Timeout", "Timed out")
    elif "nopath" in url:
        invocation.return_value(GLib.Variant("(s)", ("",)))
    elif "hang" in url:
        hung.append(invocation)
    elif "slow" in url:
        def answer():
            invocation.return_value(GLib.Variant("(s)", (local_path(url),)))
            return False
        GLib.timeout_add(300, answer)
    else:
        invocation.return_value(GLib.Variant("(s)", (local_path(url),)))


def main():
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object("/org/kde/KIOFuse", node.interfaces[0], on_call, None, None)

    def acquired(*_):
        print("ready", flush=True)

    def lost(*_):
        print("lost the name", flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, "org.kde.KIOFuse", Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   acquired, lost)
    loop.run()


if __name__ == "__main__":
    sys.exit(main())
