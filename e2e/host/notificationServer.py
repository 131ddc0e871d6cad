#!/usr/bin/python3
"""A desktop notification server for the flows: owns org.freedesktop.Notifications on the session
bus, prints one JSON line per Notify on stdout, and on the line "invoke <id> <action>" from stdin
emits ActionInvoked for that notification. Prints {"ready": true} once the name is owned."""
import json
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>
"""

next_id = 1
connection = None


def say(message):
    sys.stdout.write(json.dumps(message) + "\n")
    sys.stdout.flush()


def on_method(conn, sender, path, interface, method, parameters, invocation):
    global next_id
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("flow-notifications", "test", "1", "1.2")))
    elif method == "Notify":
        app_name, replaces, _icon, summary, body, actions, _hints, _timeout = parameters.unpack()
        shown = replaces if replaces else next_id
        if not replaces:
            next_id += 1
        invocation.return_value(GLib.Variant("(u)", (shown,)))
        say({"id": shown, "app": app_name, "summary": summary, "body": body, "actions": actions})
    elif method == "CloseNotification":
        (closed,) = parameters.unpack()
        invocation.return_value(None)
        conn.emit_signal(None, PATH, NAME, "NotificationClosed", GLib.Variant("(uu)", (closed, 3)))
        say({"closed": closed})
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def on_line(channel, _condition):
    line = channel.readline()
    if line == "":
        loop.quit()
        return False
    words = line.split()
    if len(words) == 3 and words[0] == "invoke" and connection is not None:
        connection.emit_signal(None, PATH, NAME, "ActionInvoked",
                               GLib.Variant("(us)", (int(words[1]), words[2])))
        connection.flush_sync(None)
        say({"invoked": int(words[1]), "action": words[2]})
    return True


def on_bus(conn, _name):
    global connection
    connection = conn
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML).interfaces[0]
    conn.register_object(PATH, info, on_method, None, None)


def on_lost(_conn, _name):
    say({"error": "the name " + NAME + " is owned by another server"})
    loop.quit()


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_bus,
                 lambda _conn, _name: say({"ready": True}), on_lost)
stdin = GLib.IOChannel.unix_new(sys.stdin.fileno())
GLib.io_add_watch(stdin, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_line)
loop.run()
