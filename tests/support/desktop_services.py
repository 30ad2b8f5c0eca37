#!/usr/bin/python3
"""Stand-ins for the desktop's session-bus services, for the tests.

  desktop_services.py [--portal MODE] [--watcher]

--portal serves org.freedesktop.portal.Desktop with the GlobalShortcuts
interface and the host registry. MODE says how it answers CreateSession:
  ok      a session, then the shortcuts bound as asked
  silent  never a Response
  error   a D-Bus error
  refuse  Response 2 (the desktop ended the request)
--watcher serves org.kde.StatusNotifierWatcher with a host registered.

What the client asks is written to standard output, a line each:
  Register <app id>
  CreateSession
  BindShortcuts <JSON list of [id, description, preferred trigger]>
  Item <service> <path>
The test's words come on standard input, a line each:
  activate <id>           Activated (then Deactivated) in the bound session
  change <id> <trigger>   ShortcutsChanged: the player rebound <id>
  leave                   the portal leaves the bus
  click                   Activate on the registered item
  tooltip                 prints "ToolTip <title>" of the registered item
  menu <label>            clicks the item's exported menu entry <label>
"""
import argparse
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REGISTRY = "org.freedesktop.host.portal.Registry"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
PROPERTIES = "org.freedesktop.DBus.Properties"
WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def say(line):
    print(line, flush=True)


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method(REQUEST)
    def Close(self):
        self.remove_from_connection()


class Session(dbus.service.Object):
    @dbus.service.method(SESSION)
    def Close(self):
        self.remove_from_connection()


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Portal(dbus.service.Object):
    def __init__(self, bus, mode):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus
        self.mode = mode
        self.session = None
        self.shortcuts = []

    def respond(self, sender, token, response, results):
        path = "%s/request/%s/%s" % (PORTAL_PATH, sender_part(sender), token)
        request = Request(self.bus, path)

        def send():
            request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        # After the call's reply, as a portal answers, but before any word of
        # the test's that comes meanwhile: Activated never precedes the binding.
        GLib.idle_add(send, priority=GLib.PRIORITY_HIGH)
        return dbus.ObjectPath(path)

    @dbus.service.method(REGISTRY, in_signature="sa{sv}")
    def Register(self, app_id, options):
        say("Register %s" % app_id)

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        say("CreateSession")
        if self.mode == "error":
            raise dbus.exceptions.DBusException("stand-in fails", name="org.freedesktop.portal.Error.Failed")
        token = str(options["handle_token"])
        session = "%s/session/%s/%s" % (PORTAL_PATH, sender_part(sender), options["session_handle_token"])
        if self.mode == "silent":
            return dbus.ObjectPath("%s/request/%s/%s" % (PORTAL_PATH, sender_part(sender), token))
        if self.mode == "refuse":
            return self.respond(sender, token, 2, {})
        Session(self.bus, session)
        self.session = session
        return self.respond(sender, token, 0, {"session_handle": dbus.String(session)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender=None):
        self.shortcuts = [[str(s[0]), str(s[1].get("description", "")), str(s[1].get("preferred_trigger", ""))]
                          for s in shortcuts]
        say("BindShortcuts " + json.dumps(self.shortcuts, ensure_ascii=False))
        return self.respond(sender, str(options["handle_token"]), 0, {"shortcuts": self.bound()})

    def bound(self, changed=None):
        changed = changed or {}
        return dbus.Array([dbus.Struct((name, dbus.Dictionary(
            {"description": description, "trigger_description": changed.get(name, trigger)}, signature="sv")))
            for name, description, trigger in self.shortcuts], signature="(sa{sv})")

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Deactivated(self, session, shortcut, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session, shortcuts):
        pass


WATCHER_XML = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names its bus name, or its object path on the sender's name.
        name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        self.items.append((name, path))
        say("Item %s %s" % (name, path))
        self.StatusNotifierItemRegistered("%s%s" % (name, path))

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    # Qt reads the properties through introspection, which dbus-python does
    # not give for properties of its own making.
    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"RegisteredStatusNotifierItems": dbus.Array(["%s%s" % i for i in self.items], signature="s"),
                "IsStatusNotifierHostRegistered": True, "ProtocolVersion": dbus.Int32(0)}

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def item(self):
        name, path = self.items[-1]
        return self.bus.get_object(name, path)

    def click(self):
        self.item().Activate(dbus.Int32(0), dbus.Int32(0), dbus_interface=ITEM)

    def tooltip(self):
        tip = self.item().Get(ITEM, "ToolTip", dbus_interface=PROPERTIES)
        say("ToolTip %s" % tip[2])

    def menu(self, label):
        item = self.item()
        path = item.Get(ITEM, "Menu", dbus_interface=PROPERTIES)
        menu = self.bus.get_object(self.items[-1][0], path)
        menu.AboutToShow(dbus.Int32(0), dbus_interface=MENU)
        _, layout = menu.GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"), dbus_interface=MENU)
        for child in layout[2]:
            if str(child[1].get("label", "")).replace("&", "") == label:
                menu.Event(dbus.Int32(child[0]), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                           dbus_interface=MENU)
                say("Clicked %s" % label)
                return
        say("NoEntry %s" % label)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--portal", choices=["ok", "silent", "error", "refuse"])
    parser.add_argument("--watcher", action="store_true")
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = watcher = None
    names = []
    if args.portal:
        portal = Portal(bus, args.portal)
        names.append(dbus.service.BusName(PORTAL, bus))
    if args.watcher:
        watcher = Watcher(bus)
        names.append(dbus.service.BusName(WATCHER, bus))
    loop = GLib.MainLoop()

    def on_word(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        word, _, rest = line.strip().partition(" ")
        try:
            if word == "activate":
                stamp = dbus.UInt64(GLib.get_monotonic_time() // 1000)
                portal.Activated(dbus.ObjectPath(portal.session), rest, stamp, dbus.Dictionary({}, signature="sv"))
                portal.Deactivated(dbus.ObjectPath(portal.session), rest, stamp, dbus.Dictionary({}, signature="sv"))
            elif word == "change":
                name, trigger = rest.split(" ", 1)
                portal.ShortcutsChanged(dbus.ObjectPath(portal.session), portal.bound({name: trigger}))
            elif word == "leave":
                bus.release_name(PORTAL)
            elif word == "click":
                watcher.click()
            elif word == "tooltip":
                watcher.tooltip()
            elif word == "menu":
                watcher.menu(rest)
            say("Done %s" % word)
        except Exception as error:  # the test reads it in the failure message
            say("Failed %s: %s" % (word, error))
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_word)
    say("Ready")
    loop.run()


if __name__ == "__main__":
    main()
