"""A python3-dbusmock template that stands in for a screen locker's org.freedesktop.ScreenSaver
on a test's session bus: SetActive is recorded, and GetActive answers what it last set."""

BUS_NAME = "org.freedesktop.ScreenSaver"
MAIN_OBJ = "/org/freedesktop/ScreenSaver"
MAIN_IFACE = "org.freedesktop.ScreenSaver"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.screen_saver_active = False
    mock.AddMethods(MAIN_IFACE, [
        ("SetActive", "b", "b", "self.screen_saver_active = bool(args[0]); ret = True"),
        ("GetActive", "", "b", "ret = self.screen_saver_active"),
    ])
