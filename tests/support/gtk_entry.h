#pragma once

#include "support/process_lines.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <signal.h>

namespace mivo::test {

/// A GTK 3 window with one entry holding `text`, of which [start, end) is selected once the
/// window is active and the entry has the focus (end -1: to the end); it prints "ready" then.
/// GTK joins the accessibility bus when one runs as it starts.
///   python3 <script> <text> <start> <end>
inline constexpr char kGtkEntryScript[] = R"PY(import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk

text, start, end = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
window = Gtk.Window(title="selection entry")
entry = Gtk.Entry()
entry.set_text(text)
window.add(entry)
window.connect("destroy", Gtk.main_quit)
announced = False

def check():
    global announced
    if not announced and window.is_active() and entry.has_focus():
        announced = True
        entry.select_region(start, end)
        print("ready", flush=True)
    if not announced:
        window.present()
    return not announced

window.show_all()
window.present()
GLib.timeout_add(100, check)
Gtk.main()
)PY";

/// One running GTK entry (see `kGtkEntryScript`), ended when this goes away, also when stopped.
class GtkEntry {
public:
    GtkEntry(const QString& text, int start, int end) {
        const QString script = m_folder.filePath(QStringLiteral("entry.py"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(kGtkEntryScript) < 0) {
            return;
        }
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's interpreter, which has the GTK bindings.
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {script, text, QString::number(start), QString::number(end)});
        m_ready = waitForLine(m_process, [](const QString& line) { return line == u"ready"; });
    }
    ~GtkEntry() {
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    GtkEntry(const GtkEntry&) = delete;
    GtkEntry& operator=(const GtkEntry&) = delete;

    /// The window was active with the text selected.
    bool ready() const { return m_ready; }
    qint64 processIdentifier() const { return m_process.processId(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    bool m_ready = false;
};

} // namespace mivo::test
