#!/usr/bin/python3
"""What GNOME Shell pays per label update, by the signals a StatusNotifierItem sends.

Runs inside the session of ../shared/tools/desktop.sh (`desktop.sh run python3 ...`). It
puts an item of its own in the top bar (the AppIndicator extension shows it as a label,
as it shows Brimlo's) and changes the label once per tick, sending a different set of
signals in each variant; the shell's CPU (utime + stime of all its threads) is read
over each window. Variants alternate in rounds, the second round in reverse order, so
drift in the shell's own load falls on all of them alike. Before and after each window
the shell is asked what it shows: the label's text and width and the item's accessible
name (outside the window: each question costs the shell a little).

Usage: /usr/bin/python3 gnome_label_signals.py SHELL_PID [seconds] [variant ...]
"""
import random
import sys
import time

from gi.repository import Gio, GLib

ITEM_XML = """
<node>
 <interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <property name="XAyatanaLabel" type="s" access="read"/>
  <property name="XAyatanaLabelGuide" type="s" access="read"/>
  <property name="XAyatanaOrderingIndex" type="u" access="read"/>
  <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg type="s"/></signal>
  <signal name="XAyatanaNewLabel"><arg type="s"/><arg type="s"/></signal>
 </interface>
</node>"""

MENU_XML = """
<node>
 <interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
   <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="as" direction="in"/>
   <arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/>
  </method>
  <method name="GetGroupProperties">
   <arg type="ai" direction="in"/><arg type="as" direction="in"/><arg type="a(ia{sv})" direction="out"/>
  </method>
  <method name="Event">
   <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/><arg type="u" direction="in"/>
  </method>
  <method name="AboutToShow"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
 </interface>
</node>"""

ITEM = "org.kde.StatusNotifierItem"
ID = "brimlo-probe"
FS = "\u2007"  # figure space: a digit's width

# Per tick: which signals go out.
VARIANTS = {
    "idle": dict(),
    "label": dict(label=True),
    "label-every-2s": dict(label=True, every=2),
    "label-changing-width": dict(label=True, steady=False),
    "label-short": dict(label=True, text="{cpu}%"),
    "label-long": dict(label=True, text="CPU {cpu}% GPU {cpu}% 45\u00b0 9.3GB \u21931.5M \u2191 12K"),
    "properties-changed": dict(props=True),
    "properties-changed+label": dict(props=True, label=True),
    "properties-changed(+title)+label": dict(props=True, props_title=1, label=True),
    "properties-changed(+title/5s)": dict(props=True, props_title=5),
    "properties-changed+title/5s": dict(props=True, title=5),
    "label+title": dict(label=True, title=1),
    "label+title+tooltip/5s": dict(label=True, title=1, tooltip=5),
    "label+(title+tooltip)/5s": dict(label=True, title=5, tooltip=5),
    "label+title/5s": dict(label=True, title=5),
    "label+tooltip/5s": dict(label=True, tooltip=5),
    "title": dict(title=1),
    "tooltip": dict(tooltip=1),
    "icon": dict(icon=True),
}


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


class Item:
    def __init__(self, bus):
        self.bus = bus
        self.label = "CPU " + FS * 2 + "1% 9.3GB"
        self.title = "Brimlo: " + self.label
        self.tick = 0
        px = 22
        self.pixmap = GLib.Variant("a(iiay)", [(px, px, bytes([255, 40, 120, 200]) * (px * px))])
        item = Gio.DBusNodeInfo.new_for_xml(ITEM_XML).interfaces[0]
        menu = Gio.DBusNodeInfo.new_for_xml(MENU_XML).interfaces[0]
        bus.register_object("/StatusNotifierItem", item, self.item_call, self.item_get, None)
        bus.register_object("/MenuBar", menu, self.menu_call, self.menu_get, None)

    def item_get(self, _c, _s, _p, _i, name):
        v = {
            "Category": ("s", "ApplicationStatus"), "Id": ("s", ID), "Title": ("s", self.title),
            "Status": ("s", "Active"), "WindowId": ("i", 0), "IconThemePath": ("s", ""),
            "IconName": ("s", ""), "OverlayIconName": ("s", ""), "AttentionIconName": ("s", ""),
            "AttentionMovieName": ("s", ""), "ItemIsMenu": ("b", False), "Menu": ("o", "/MenuBar"),
            "ToolTip": ("(sa(iiay)ss)", ("", [], "Brimlo", self.label)),
            "XAyatanaLabel": ("s", self.label), "XAyatanaLabelGuide": ("s", "CPU 100% 99.9GB"),
            "XAyatanaOrderingIndex": ("u", 0),
            "OverlayIconPixmap": ("a(iiay)", []), "AttentionIconPixmap": ("a(iiay)", []),
        }
        if name == "IconPixmap":
            return self.pixmap
        t, val = v[name]
        return GLib.Variant(t, val)

    def item_call(self, _c, _s, _p, _i, _m, _params, inv):
        inv.return_value(None)

    def menu_get(self, _c, _s, _p, _i, name):
        return {"Version": GLib.Variant("u", 3), "TextDirection": GLib.Variant("s", "ltr"),
                "Status": GLib.Variant("s", "normal"), "IconThemePath": GLib.Variant("as", [])}[name]

    def menu_call(self, _c, _s, _p, _i, method, _params, inv):
        if method == "GetLayout":
            inv.return_value(GLib.Variant("(u(ia{sv}av))",
                                          (1, (0, {"children-display": GLib.Variant("s", "submenu")}, []))))
        elif method == "GetGroupProperties":
            inv.return_value(GLib.Variant("(a(ia{sv}))", ([],)))
        elif method == "AboutToShow":
            inv.return_value(GLib.Variant("(b)", (False,)))
        else:
            inv.return_value(None)

    def emit(self, name, params=None):
        self.bus.emit_signal(None, "/StatusNotifierItem", ITEM, name, params)

    def step(self, v):
        self.tick += 1
        if self.tick % v.get("every", 1):
            return
        cpu = random.choice([n for n in range(1, 100) if f"{n}%" not in self.label])
        padded = FS * (3 - len(str(cpu))) + str(cpu)
        if "text" in v:
            self.label = v["text"].format(cpu=padded)
        elif v.get("steady", True):
            self.label = "CPU " + padded + "% 9.3GB"
        else:
            # 1 to 3 digits, unpadded: the width changes on most ticks.
            cpu = cpu if random.random() < 0.5 else cpu % 10
            self.label = f"CPU {cpu if cpu else 100}% 9.3GB"
        self.title = "Brimlo: " + self.label
        if v.get("props"):
            changed = {"XAyatanaLabel": GLib.Variant("s", self.label)}
            if v.get("props_title") and self.tick % v["props_title"] == 0:
                changed["Title"] = GLib.Variant("s", self.title)
            # The standard change signal: a GDBusProxy updates its cache and tells its owner itself.
            self.bus.emit_signal(None, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                 GLib.Variant("(sa{sv}as)", (ITEM, changed, [])))
        if v.get("label"):
            self.emit("XAyatanaNewLabel", GLib.Variant("(ss)", (self.label, "CPU 100% 99.9GB")))
        if v.get("title") and self.tick % v["title"] == 0:
            self.emit("NewTitle")
        if v.get("tooltip") and self.tick % v["tooltip"] == 0:
            self.emit("NewToolTip")
        if v.get("icon"):
            self.emit("NewIcon")


def shell_eval(bus, js):
    r = bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                      GLib.Variant("(s)", (js,)), None, Gio.DBusCallFlags.NONE, 5000, None)
    ok, out = r.unpack()
    return out if ok else "error: " + out


SHOWN_JS = """(() => { const i = Object.values(Main.panel.statusArea).find(a => a && a._indicator && a._indicator.id === '%s');
  if (!i) return 'not shown'; const l = i._label;
  return JSON.stringify({label: l ? l.text : null, width: l ? l.width : null, name: i.get_accessible_name()}); })()""" % ID


def main():
    shell = int(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 15
    names = sys.argv[3:] or list(VARIANTS)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    item = Item(bus)
    loop = GLib.MainLoop()
    ctx = loop.get_context()

    def spin(secs):
        end = time.monotonic() + secs
        while time.monotonic() < end:
            GLib.timeout_add(int(max(1, (end - time.monotonic()) * 1000)), lambda: False)
            ctx.iteration(True)

    bus.call_sync("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                  "RegisterStatusNotifierItem", GLib.Variant("(s)", ("/StatusNotifierItem",)), None,
                  Gio.DBusCallFlags.NONE, 5000, None)
    spin(5)
    print("shown:", shell_eval(bus, SHOWN_JS), flush=True)

    state = {"v": VARIANTS["idle"]}
    next_tick = [time.monotonic() + 1]

    def tick():
        item.step(state["v"])
        next_tick[0] += 1
        GLib.timeout_add(max(1, int((next_tick[0] - time.monotonic()) * 1000)), tick)
        return False

    GLib.timeout_add(1000, tick)
    hz = 100  # USER_HZ
    results = {n: [] for n in names}
    order = names + names[::-1]
    for n in order:
        state["v"] = VARIANTS[n]
        spin(3)  # the previous variant's work drains
        before = shell_eval(bus, SHOWN_JS)
        spin(1)
        c0, t0 = cpu_ticks(shell), time.monotonic()
        spin(seconds)
        c1, t1 = cpu_ticks(shell), time.monotonic()
        after = shell_eval(bus, SHOWN_JS)
        pct = (c1 - c0) / hz / (t1 - t0) * 100
        results[n].append(pct)
        print(f"{n:24s} shell {pct:6.2f} % of a core   before {before}   after {after}", flush=True)
    idle = sum(results["idle"]) / len(results["idle"]) if "idle" in results else 0.0
    print("\nper variant (mean of the rounds; added = minus idle):")
    for n in names:
        m = sum(results[n]) / len(results[n])
        print(f"  {n:24s} {m:6.2f} %  added {m - idle:+6.2f} %   rounds: " +
              " ".join(f"{x:.2f}" for x in results[n]))


if __name__ == "__main__":
    main()
