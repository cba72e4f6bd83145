#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace mivo::test {

/// A plain X client written in Python (through ctypes and libxcb, as the system has no Python
/// X library): one window with the WM_CLASS and title it is given, _NET_WM_PID only when asked
/// for (tkinter and older clients leave it out), WM_CLIENT_MACHINE as Tk sets it. It prints
/// "mapped <window id>" once the window shows and ends when the window manager asks it to
/// close the window, or its connection ends.
///   python3 <script> <class> <instance> <title> <1: set _NET_WM_PID | 0>
inline QByteArray pythonWindowClientScript() {
    return R"PY(import ctypes, os, sys

xcb = ctypes.CDLL("libxcb.so.1")
libc = ctypes.CDLL(None)
xcb.xcb_connect.restype = ctypes.c_void_p
xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
for name in ("xcb_connection_has_error", "xcb_generate_id", "xcb_flush", "xcb_map_window",
             "xcb_change_property", "xcb_create_window", "xcb_intern_atom", "xcb_change_window_attributes"):
    getattr(xcb, name).argtypes = None
xcb.xcb_get_setup.restype = ctypes.c_void_p
xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
class Iterator(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]
xcb.xcb_setup_roots_iterator.restype = Iterator
xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
xcb.xcb_intern_atom_reply.restype = ctypes.c_void_p
xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
xcb.xcb_wait_for_event.restype = ctypes.c_void_p
xcb.xcb_wait_for_event.argtypes = [ctypes.c_void_p]
libc.free.argtypes = [ctypes.c_void_p]

connection = ctypes.c_void_p(xcb.xcb_connect(None, None))
if xcb.xcb_connection_has_error(connection):
    sys.exit(1)
screen = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(connection)).data
root = ctypes.c_uint32.from_address(screen).value
white = ctypes.c_uint32.from_address(screen + 8).value

def atom(name):
    data = name.encode()
    cookie = xcb.xcb_intern_atom(connection, ctypes.c_uint8(0), ctypes.c_uint16(len(data)), data)
    reply = xcb.xcb_intern_atom_reply(connection, cookie, None)
    value = ctypes.c_uint32.from_address(reply + 8).value
    libc.free(reply)
    return value

def setProperty(window, property, type, format, data, count):
    xcb.xcb_change_property(connection, ctypes.c_uint8(0), ctypes.c_uint32(window), ctypes.c_uint32(property),
                            ctypes.c_uint32(type), ctypes.c_uint8(format), ctypes.c_uint32(count), data)

def setText(window, property, type, text):
    data = text.encode()
    setProperty(window, property, type, 8, data, len(data))

windowClass, instance, title, setsPid = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
STRING, WM_NAME, WM_CLASS, WM_CLIENT_MACHINE, CARDINAL, ATOM = 31, 39, 67, 36, 6, 4
protocols, deleteWindow = atom("WM_PROTOCOLS"), atom("WM_DELETE_WINDOW")
window = xcb.xcb_generate_id(connection)
values = (ctypes.c_uint32 * 2)(white, (1 << 15) | (1 << 17))  # exposure, structure notify
xcb.xcb_create_window(connection, ctypes.c_uint8(0), ctypes.c_uint32(window), ctypes.c_uint32(root),
                      ctypes.c_int16(100), ctypes.c_int16(100), ctypes.c_uint16(240), ctypes.c_uint16(160),
                      ctypes.c_uint16(0), ctypes.c_uint16(1), ctypes.c_uint32(0), ctypes.c_uint32(2 | 2048),
                      values)
setText(window, WM_CLASS, STRING, instance + "\0" + windowClass + "\0")
setText(window, WM_NAME, STRING, title)
setText(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), title)
setText(window, WM_CLIENT_MACHINE, STRING, os.uname().nodename)
setProperty(window, protocols, ATOM, 32, (ctypes.c_uint32 * 1)(deleteWindow), 1)
if setsPid:
    setProperty(window, atom("_NET_WM_PID"), CARDINAL, 32, (ctypes.c_uint32 * 1)(os.getpid()), 1)
xcb.xcb_map_window(connection, ctypes.c_uint32(window))
xcb.xcb_flush(connection)
while True:
    event = xcb.xcb_wait_for_event(connection)
    if not event:
        sys.exit(0)
    kind = ctypes.c_uint8.from_address(event).value & 0x7f
    if kind == 19:  # MapNotify
        print("mapped", window, flush=True)
    elif kind == 33 and ctypes.c_uint32.from_address(event + 12).value == deleteWindow:  # ClientMessage
        sys.exit(0)
    libc.free(event)
)PY";
}

/// Writes the client's script to `path` (runnable: a program of its own under python3).
inline bool writePythonWindowClient(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write("#!/usr/bin/python3\n" + pythonWindowClientScript());
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

/// One running client, ended when this goes away.
class PythonWindowClient {
public:
    /// Runs the script at `script` on python3; waits up to 10 s for its window to show.
    PythonWindowClient(const QString& script, const QString& windowClass, const QString& instance,
                       const QString& title, bool setsProcessProperty) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"),
                        {script, windowClass, instance, title,
                         setsProcessProperty ? QStringLiteral("1") : QStringLiteral("0")});
        // What came while the process started may already be buffered: a wait for more
        // would not see it.
        const QDeadlineTimer deadline(10'000);
        while (m_window == 0 && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            if (!m_process.canReadLine()) {
                m_process.waitForReadyRead(100);
                continue;
            }
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("mapped ")) {
                m_window = line.mid(7).toUInt();
            }
        }
    }
    ~PythonWindowClient() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    PythonWindowClient(const PythonWindowClient&) = delete;
    PythonWindowClient& operator=(const PythonWindowClient&) = delete;

    /// Its window once shown; 0 when it never showed.
    quint32 window() const { return m_window; }
    qint64 processIdentifier() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
    quint32 m_window = 0;
};

} // namespace mivo::test
