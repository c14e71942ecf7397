#!/usr/bin/python3
"""A StatusNotifierItem watcher and host for whole-program tests.

It stands in for a desktop panel that shows tray icons over D-Bus: it owns
org.kde.StatusNotifierWatcher on the session bus, counts itself as the host,
keeps the items that register, and lets a test do what a panel does with
them: call Activate, SecondaryActivate and ContextMenu, and read and click
the item's menu through com.canonical.dbusmenu.

    sni-host.py serve LOG        the watcher; one line per registration in LOG
    sni-host.py ready            exits 0 once a watcher with a host is on the bus
    sni-host.py items            the registered items (BUSNAME/PATH), oldest first
    sni-host.py call METHOD X Y  Activate, SecondaryActivate or ContextMenu on
                                 the newest item
    sni-host.py prop NAME        a property of the newest item
    sni-host.py menu             the newest item's menu: one entry a line, a
                                 submenu's entries indented by two spaces,
                                 "ID<TAB>LABEL<TAB>FLAGS" (separators are "-",
                                 FLAGS lists disabled, submenu)
    sni-host.py click PATH       "clicked" on the entry PATH (labels joined by
                                 "/", e.g. 新規作成/標準)

The client commands need DBUS_SESSION_BUS_ADDRESS and exit 1 with a message
when the watcher, the item or the entry is missing.
"""

import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem">
      <arg name="service" type="s" direction="in"/>
    </method>
    <method name="RegisterStatusNotifierHost">
      <arg name="service" type="s" direction="in"/>
    </method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def fail(message):
    print("sni-host: " + message, file=sys.stderr)
    sys.exit(1)


def serve(log_path):
    items = []  # "BUSNAME/PATH", oldest first
    watches = {}
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)

    def log(line):
        with open(log_path, "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def emit(signal, value):
        bus.emit_signal(None, WATCHER_PATH, WATCHER, signal, value)

    def vanished(_conn, name):
        for item in [i for i in items if i.split("/", 1)[0] == name]:
            items.remove(item)
            log("gone " + item)
            emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))
        watch = watches.pop(name, None)
        if watch is not None:
            Gio.bus_unwatch_name(watch)

    def method_call(_conn, sender, _path, _iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # Items name either their own bus name or only an object path.
            if service.startswith("/"):
                name, path = sender, service
            else:
                name, path = service, "/StatusNotifierItem"
            item = name + path
            if item not in items:
                items.append(item)
                log("registered " + item)
                if name not in watches:
                    watches[name] = Gio.bus_watch_name_on_connection(
                        bus, name, Gio.BusNameWatcherFlags.NONE, None, vanished)
                emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
            invocation.return_value(None)
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def get_property(_conn, _sender, _path, _iface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    bus.register_object(WATCHER_PATH, node.interfaces[0], method_call, get_property, None)
    loop = GLib.MainLoop()

    def lost(_conn, _name):
        fail("cannot own " + WATCHER)

    # The name last: a program that sees it may ask for the host at once.
    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE, None, lost)
    log("watching")
    loop.run()


def session():
    try:
        return Gio.bus_get_sync(Gio.BusType.SESSION, None)
    except GLib.Error as e:
        fail("no session bus: " + e.message)


def call(bus, name, path, iface, method, args=None, reply=None):
    try:
        return bus.call_sync(name, path, iface, method, args,
                             GLib.VariantType.new(reply) if reply else None,
                             Gio.DBusCallFlags.NONE, 10000, None).unpack()
    except GLib.Error as e:
        fail("%s.%s on %s%s: %s" % (iface, method, name, path, e.message))


def get_prop(bus, name, path, iface, prop):
    return call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", (iface, prop)), "(v)")[0]


def items(bus):
    return get_prop(bus, WATCHER, WATCHER_PATH, WATCHER, "RegisteredStatusNotifierItems")


def newest(bus):
    found = items(bus)
    if not found:
        fail("no item is registered")
    name, path = found[-1].split("/", 1)
    return name, "/" + path


def layout(bus):
    name, path = newest(bus)
    menu = get_prop(bus, name, path, ITEM_IFACE, "Menu")
    # A panel asks before it shows a menu; the program may fill it then.
    call(bus, name, menu, MENU_IFACE, "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
    _rev, root = call(bus, name, menu, MENU_IFACE, "GetLayout",
                      GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    for entry in root[2]:
        if entry[1].get("children-display") == "submenu":
            call(bus, name, menu, MENU_IFACE, "AboutToShow",
                 GLib.Variant("(i)", (entry[0],)), "(b)")
    _rev, root = call(bus, name, menu, MENU_IFACE, "GetLayout",
                      GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    return name, menu, root


def entries(node, depth=0):
    """(depth, id, label, flags) for every entry below node, in menu order."""
    for ident, props, children in node[2]:
        if props.get("type") == "separator":
            label = "-"
        else:
            label = props.get("label", "").replace("__", "\0").replace("_", "").replace("\0", "_")
        flags = []
        if props.get("enabled", True) is False:
            flags.append("disabled")
        if props.get("visible", True) is False:
            continue
        if props.get("children-display") == "submenu":
            flags.append("submenu")
        yield depth, ident, label, flags
        yield from entries((ident, props, children), depth + 1)


def main(argv):
    if len(argv) < 2:
        fail("usage: " + __doc__)
    cmd = argv[1]
    if cmd == "serve" and len(argv) == 3:
        serve(argv[2])
    elif cmd == "ready" and len(argv) == 2:
        bus = session()
        try:
            host = get_prop(bus, WATCHER, WATCHER_PATH, WATCHER, "IsStatusNotifierHostRegistered")
        except SystemExit:
            sys.exit(1)
        sys.exit(0 if host else 1)
    elif cmd == "items" and len(argv) == 2:
        for item in items(session()):
            print(item)
    elif cmd == "call" and len(argv) == 5:
        if argv[2] not in ("Activate", "SecondaryActivate", "ContextMenu"):
            fail("no such item method: " + argv[2])
        bus = session()
        name, path = newest(bus)
        call(bus, name, path, ITEM_IFACE, argv[2],
             GLib.Variant("(ii)", (int(argv[3]), int(argv[4]))))
    elif cmd == "prop" and len(argv) == 3:
        bus = session()
        name, path = newest(bus)
        print(get_prop(bus, name, path, ITEM_IFACE, argv[2]))
    elif cmd == "menu" and len(argv) == 2:
        _name, _menu, root = layout(session())
        for depth, ident, label, flags in entries(root):
            print("%s%d\t%s\t%s" % ("  " * depth, ident, label, ",".join(flags)))
    elif cmd == "click" and len(argv) == 3:
        bus = session()
        name, menu, root = layout(bus)
        node = root
        for label in argv[2].split("/"):
            match = [c for c in node[2]
                     if c[1].get("label", "").replace("_", "") == label.replace("_", "")]
            if not match:
                fail("no menu entry " + argv[2])
            node = match[0]
        call(bus, name, menu, MENU_IFACE, "Event",
             GLib.Variant("(isvu)", (node[0], "clicked", GLib.Variant("i", 0), 0)))
    else:
        fail("usage: " + __doc__)


if __name__ == "__main__":
    main(sys.argv)
