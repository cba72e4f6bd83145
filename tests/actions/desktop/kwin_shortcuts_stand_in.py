"""A python3-dbusmock template that stands in for KWin's global shortcuts on a test's bus:
org.kde.kglobalaccel with the component "kwin" at /component/kwin, whose invokeShortcut is
recorded. With the parameter {"kwin": false} the daemon runs without that component, as the real
one does until KWin has registered its shortcuts; a test adds it later with RegisterKWin of
org.kde.kglobalaccel.Mock on /kglobalaccel (the daemon itself announces no component)."""

import dbus

BUS_NAME = "org.kde.kglobalaccel"
MAIN_OBJ = "/kglobalaccel"
MAIN_IFACE = "org.kde.KGlobalAccel"
SYSTEM_BUS = False

COMPONENT_PATH = "/component/kwin"
COMPONENT_IFACE = "org.kde.kglobalaccel.Component"
MOCK_IFACE = "org.kde.kglobalaccel.Mock"


def add_kwin(mock):
    mock.AddObject(COMPONENT_PATH, COMPONENT_IFACE,
                   dbus.Dictionary({"friendlyName": "KWin", "uniqueName": "kwin"}, signature="sv"),
                   [("invokeShortcut", "s", "", "")])


def load(mock, parameters):
    if parameters.get("kwin", True):
        add_kwin(mock)


@dbus.service.method(MOCK_IFACE, in_signature="", out_signature="")
def RegisterKWin(self):
    add_kwin(self)
