"""A python3-dbusmock template that stands in for KWin's global shortcuts on a test's bus: the
component "kwin" of org.kde.kglobalaccel at /component/kwin, whose invokeShortcut is recorded."""

BUS_NAME = "org.kde.kglobalaccel"
MAIN_OBJ = "/component/kwin"
MAIN_IFACE = "org.kde.kglobalaccel.Component"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {"friendlyName": "KWin", "uniqueName": "kwin"})
    mock.AddMethods(MAIN_IFACE, [
        ("invokeShortcut", "s", "", ""),
    ])
