"""A python3-dbusmock template that stands in for GNOME Shell on a test's bus: org.gnome.Shell
at /org/gnome/Shell with its readable and writable OverviewActive, hidden at first."""

BUS_NAME = "org.gnome.Shell"
MAIN_OBJ = "/org/gnome/Shell"
MAIN_IFACE = "org.gnome.Shell"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {"OverviewActive": False, "Mode": "user", "ShellVersion": "43.9"})
