#!/usr/bin/python3
"""Reads one application's accessibility tree off the AT-SPI bus, as a
screen reader does: from its own process, through libatspi, with event
listeners registered so that libatspi keeps the objects and their cached
properties between readings, the way they would go stale for a screen
reader if the program sent no change events.

Usage: atspi_reader.py [--places] APPLICATION
       atspi_reader.py --focus APPLICATION
Each line on standard input asks for a reading; each answer is one line of
JSON on standard output: {"tree": NODE} with NODE = {"role", "name",
"description", "text", "children"}, "text" being null where the object has
no text interface, or {"error": ..., "applications": [...]} when the
application is not on the bus. Ends at the end of its input.

With --focus, it reads no trees: once it listens it writes {"listening": true},
then {"focus": {"role", "name"}} for each object of the application that
gains the focus, as a screen reader follows the focus. That reaches what
is missing from the tree: Qt leaves its popup menus out of the
application's children, and tells of them only by their focused items. It
ends at the end of its input.

With --places, each NODE also gives where it is drawn, as a pointer would
find it: "extents", [x, y, width, height] on the screen (null where the
object has no component interface), and "selected", its selected state.
"""

import json
import sys

try:
    import gi

    gi.require_version("Atspi", "2.0")
    import pyatspi
    from gi.repository import GLib
except (ImportError, ValueError) as missing:
    sys.exit(f"pyatspi and the Atspi typelib are needed (python3-pyatspi, gir1.2-atspi-2.0): {missing}")


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def extents_of(accessible):
    try:
        extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return None
    return [extents.x, extents.y, extents.width, extents.height]


def node(accessible, places):
    found = {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "description": accessible.description,
        "text": text_of(accessible),
        "children": [node(child, places) for child in accessible if child is not None],
    }
    if places:
        found["extents"] = extents_of(accessible)
        found["selected"] = accessible.getState().contains(pyatspi.STATE_SELECTED)
    return found


def reading(application_name, places):
    desktop = pyatspi.Registry.getDesktop(0)
    applications = [application for application in desktop if application is not None]
    for application in applications:
        if application.name == application_name:
            return {"tree": node(application, places)}
    return {
        "error": f"no application {application_name} on the bus",
        "applications": [application.name for application in applications],
    }


def answer(application_name, places):
    try:
        return reading(application_name, places)
    except GLib.Error as error:  # an object that went away while it was read
        return {"error": str(error), "applications": []}


def host_name(event):
    try:
        return event.host_application.name
    except (GLib.Error, AttributeError):
        return None


def watch_focus(application_name):
    # GTK 2's bridge tells of a menu item that gains the focus only by the
    # older "focus:" event; GTK 3 and Qt tell of it by the state change,
    # and may send both, which make one report.
    last = []

    def on_focus(event):
        if host_name(event) != application_name:
            return
        if event.type.startswith("object:state-changed") and not event.detail1:
            return
        if last and last[0] == event.source:
            return
        last[:] = [event.source]
        focus = {"role": event.source.getRoleName(), "name": event.source.name}
        print(json.dumps({"focus": focus}), flush=True)

    def on_input(source, condition):
        if not sys.stdin.readline():
            pyatspi.Registry.stop()
            return False
        return True

    GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_input)
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused", "focus:")
    print(json.dumps({"listening": True}), flush=True)
    pyatspi.Registry.start()


def main():
    options = [arg for arg in sys.argv[1:] if arg.startswith("--")]
    application_name = [arg for arg in sys.argv[1:] if not arg.startswith("--")][0]
    if "--focus" in options:
        watch_focus(application_name)
        return
    places = "--places" in options

    def on_request(source, condition):
        if not sys.stdin.readline():
            pyatspi.Registry.stop()
            return False
        print(json.dumps(answer(application_name, places)), flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_request)
    # A screen reader listens to these; the listening makes libatspi cache.
    pyatspi.Registry.registerEventListener(
        lambda event: None, "object:property-change", "object:children-changed", "object:text-changed"
    )
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
