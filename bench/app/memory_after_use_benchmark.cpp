// What the application keeps of the memory that finished actions used: the built `mivo`
// (release) started as a user starts it, on the real backends, with its window, in a throwaway
// home holding three rules that a shell script calls (`mivo trigger --kind shell ID`, as a user's
// script does): a capture of the screen, a text recognition of the screen, and a 64 MiB download
// from a loopback server; each ends by touching a marker file, so a rule that stopped early is
// seen. After the capture, the log window is opened as the user opens it, by a click (XTEST) on
// the run status in the main window's header, and closed through the window manager; the screen
// shows a window of printed lines for the recognition. The figures are the application's
// resident size (Rss of /proc/<pid>/smaps_rollup) once it is armed and idle, before the log
// window opened, while it was open, 5 s and 60 s after it closed, right after the last rule ran
// and 60 s later, against the same process's idle figure of the same run (and, for the log
// window, the figure before it opened, beside its private dirty memory and its shared-memory
// image buffers). Every step checks that its work happened (the marker; the lines the
// recognition found, as the execution log counts them; the whole body stored), so a step that did nothing
// cannot make the figure look good. Text recognition runs in a helper process, whose memory the figure leaves
// out: it counts only when that helper has ended by then. Needs an X display with a window manager and a
// session bus: scripts/own-desktop.sh build/release/bench/app/memory_after_use_benchmarks
#include "../support/bench_xcb.h"
#include "mivo_home.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/configurations/rule_capture_target.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "platform/sim/simulated_platform.h"
#include "storage/rule_file_coding.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kMiB = 1 << 20;
constexpr qint64 kDownloadBytes = 64 * kMiB;
constexpr auto kAfterUse = 60s;
constexpr auto kSettle = 5s;
constexpr int kPrintedLines = 20;

/// A field of /proc/<pid>/smaps_rollup in MiB ("Rss", "Anonymous"); negative when unreadable.
double rollupMiB(qint64 pid, const char* field) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return -1;
}

/// The resident size in MiB of the process's shared-memory mappings (memfd, System V, /dev/shm):
/// the window system's image buffers, which the X server maps too; negative when unreadable.
double sharedMemoryMiB(qint64 pid) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return -1;
    }
    static const QRegularExpression mapping(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ "));
    bool shared = false;
    double kib = 0;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (mapping.match(QString::fromLatin1(line)).hasMatch()) {
            shared = line.contains("/memfd:") || line.contains("/SYSV") || line.contains("/dev/shm/");
        } else if (shared && line.startsWith("Rss:")) {
            kib += line.mid(4).trimmed().split(' ').value(0).toDouble();
        }
    }
    return kib / 1024;
}

/// The names of the processes `pid` started that are still there (ended and not reaped count
/// too).
QStringList childProcesses(qint64 pid) {
    QStringList names;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks + u'/' + task + QStringLiteral("/children"));
        const QByteArray pids =
            children.open(QIODevice::ReadOnly) ? children.readAll().simplified() : QByteArray();
        for (const QByteArray& child : pids.split(' ')) {
            if (child.isEmpty()) {
                continue;
            }
            QFile command(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child)));
            names.append(command.open(QIODevice::ReadOnly) ? QString::fromUtf8(command.readAll().trimmed())
                                                           : QString::fromLatin1(child));
        }
    }
    return names;
}

/// Runs this process's main loop (the loopback server, the printed window) until `done` holds or
/// `timeout` passed; whether `done` held.
bool runLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeout.count()) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(20ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void runLoopFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

/// A screen's worth of printed lines, for the recognition to find.
class PrintedTextWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), Qt::white);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int line = 0; line < kPrintedLines; ++line) {
            painter.drawText(
                40, 60 + line * 32,
                QStringLiteral("Line %1 of the report: the quick brown fox jumps over the lazy dog")
                    .arg(line + 1));
        }
    }
};

/// Serves `size` bytes to every GET from this process's main loop, as the socket drains.
class BodyServer final : public QObject {
public:
    explicit BodyServer(qint64 size)
        : m_size(size) {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                serve(socket);
            }
        });
    }
    bool isListening() const { return m_server.isListening(); }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/body.bin").arg(m_server.serverPort()));
    }

private:
    void serve(QTcpSocket* socket) {
        auto sent = std::make_shared<qint64>(-1);
        const auto fill = [this, socket, sent] {
            while (*sent >= 0 && *sent < m_size && socket->bytesToWrite() < 4 * kMiB) {
                const qint64 count = std::min<qint64>(m_chunk.size(), m_size - *sent);
                socket->write(m_chunk.constData(), count);
                *sent += count;
            }
            if (*sent == m_size && socket->bytesToWrite() == 0) {
                socket->disconnectFromHost();
            }
        };
        connect(socket, &QTcpSocket::readyRead, socket, [socket, sent, fill, this] {
            if (*sent < 0 && socket->readAll().contains("\r\n\r\n")) {
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                    QByteArray::number(m_size) + "\r\n\r\n");
                *sent = 0;
                fill();
            }
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, fill);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    qint64 m_size;
    QTcpServer m_server;
    const QByteArray m_chunk = QByteArray(kMiB, 'd');
};

/// One X connection: finds a client's windows, reads their pixels, clicks and closes them as the
/// user does (XTEST, and the window manager's close request).
class Desktop {
public:
    Desktop() {
        if (!m_x.isConnected()) {
            return;
        }
        m_clientList = m_x.atom("_NET_CLIENT_LIST");
        m_pid = m_x.atom("_NET_WM_PID");
        m_name = m_x.atom("_NET_WM_NAME");
        m_utf8 = m_x.atom("UTF8_STRING");
        m_close = m_x.atom("_NET_CLOSE_WINDOW");
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool isUsable() const { return m_x.isConnected() && m_clientList != 0; }

    /// The mapped window of client `pid` titled `title`, none without one.
    std::optional<xcb_window_t> window(qint64 pid, const QString& title) {
        xcb_get_property_reply_t* list = xcb_get_property_reply(
            m_x.connection(),
            xcb_get_property(m_x.connection(), 0, m_x.root(), m_clientList, XCB_ATOM_WINDOW, 0, 4096),
            nullptr);
        std::optional<xcb_window_t> found;
        if (list != nullptr) {
            const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
            const int count = xcb_get_property_value_length(list) / 4;
            for (int index = 0; index < count && !found; ++index) {
                const QByteArray owner = m_x.property(windows[index], m_pid, XCB_ATOM_CARDINAL);
                if (owner.size() == 4 && qFromUnaligned<quint32>(owner.constData()) == quint32(pid) &&
                    QString::fromUtf8(m_x.property(windows[index], m_name, m_utf8)) == title &&
                    m_x.isMapped(windows[index])) {
                    found = windows[index];
                }
            }
        }
        free(list);
        return found;
    }

    /// The window's place on the screen.
    QRect geometry(xcb_window_t window) {
        xcb_get_geometry_reply_t* size =
            xcb_get_geometry_reply(m_x.connection(), xcb_get_geometry(m_x.connection(), window), nullptr);
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            m_x.connection(), xcb_translate_coordinates(m_x.connection(), window, m_x.root(), 0, 0), nullptr);
        const QRect placed = size != nullptr && origin != nullptr
                                 ? QRect(origin->dst_x, origin->dst_y, size->width, size->height)
                                 : QRect();
        free(size);
        free(origin);
        return placed;
    }

    /// What the screen shows in `area`.
    QImage pixels(const QRect& area) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            m_x.connection(),
            xcb_get_image(m_x.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, m_x.root(), int16_t(area.x()),
                          int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr);
        QImage image;
        if (reply != nullptr && xcb_get_image_data_length(reply) == area.width() * area.height() * 4) {
            image =
                QImage(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32).copy();
        }
        free(reply);
        return image;
    }

    void movePointer(const QPoint& point) {
        xcb_test_fake_input(m_x.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_x.root(),
                            int16_t(point.x()), int16_t(point.y()), 0);
        xcb_flush(m_x.connection());
    }

    void click(const QPoint& point) {
        movePointer(point);
        xcb_test_fake_input(m_x.connection(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_x.connection(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_x.connection());
    }

    /// Asks the window manager to close the window, as its close button does.
    void close(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_close;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = 2; // from a pager or taskbar: the user's own request
        xcb_send_event(m_x.connection(), 0, m_x.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_x.connection());
    }

private:
    bench::BenchXcb m_x;
    xcb_atom_t m_clientList = 0;
    xcb_atom_t m_pid = 0;
    xcb_atom_t m_name = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_close = 0;
};

/// Where the main window's header shows the selected rule's last run (the rightmost thing drawn in
/// the header's band, a click on which opens the log window at that run); none when the band
/// shows nothing.
std::optional<QPoint> runStatusInHeader(Desktop& desktop, xcb_window_t mainWindow) {
    const QRect window = desktop.geometry(mainWindow);
    // The header's band: below the menu bar, above the canvas.
    const QRect band(window.x(), window.y() + 30, window.width() - 8, 30);
    const QImage image = desktop.pixels(band);
    if (image.isNull()) {
        return std::nullopt;
    }
    const auto inked = [&image](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return qGray(pixel) < 200;
    };
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (inked(x, y)) {
                return QPoint(band.x() + x - 4, band.y() + y + 4);
            }
        }
    }
    return std::nullopt;
}

/// One rule that a shell script calls: `action`, then a script that touches `marker`.
struct CalledRule {
    QUuid id;
    QString title;
    QString marker;
    /// The place in the sidebar.
    double order = 0;
};

AutomationRule calledRule(const RuleComponentCatalog& catalog, const CalledRule& called,
                          RuleComponentInstance action) {
    const auto node = [](RuleNodeKind kind, RuleComponentInstance instance, std::vector<RuleNode> children) {
        RuleNode made;
        made.id = QUuid::createUuid();
        made.kind = kind;
        made.instances = {std::move(instance)};
        made.children = std::move(children);
        return made;
    };
    RuleComponentInstance script =
        *catalog.newInstance(RuleComponentKey(QStringLiteral("action.run-shell-script")));
    script.configuration.values.insert_or_assign(
        QStringLiteral("script"),
        RuleScriptSourceConfiguration{
            RuleScriptSourceMode::text, QStringLiteral("touch '%1'").arg(called.marker), {}, true}
            .componentValue());
    AutomationRule rule;
    rule.id = called.id;
    rule.title = called.title;
    rule.metadata.rootOrder = called.order;
    rule.metadata.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    rule.metadata.updatedAt = rule.metadata.createdAt;
    rule.ruleData = node(
        RuleNodeKind::trigger, *catalog.newInstance(RuleComponentKey(QStringLiteral("trigger.script.shell"))),
        {node(RuleNodeKind::action, std::move(action), {node(RuleNodeKind::action, std::move(script), {})})});
    return rule;
}

struct Rules {
    QByteArray file;
    CalledRule capture;
    CalledRule recognition;
    CalledRule download;
    QString downloads;
};

Rules makeRules(const QString& folder, const QString& screenName, const QUrl& body) {
    SimulatedPlatform sim;
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    Rules rules;
    const auto called = [&folder](const char* name, double order) {
        return CalledRule{QUuid::createUuid(), QString::fromLatin1(name),
                          QDir(folder).filePath(QStringLiteral("%1.done").arg(QString::fromLatin1(name))),
                          order};
    };
    // The window opens on the sidebar's first rule: the capture, whose run the log view shows.
    rules.capture = called("capture", 0);
    rules.recognition = called("recognition", 1);
    rules.download = called("download", 2);
    rules.downloads = QDir(folder).filePath(QStringLiteral("downloads"));
    QDir().mkpath(rules.downloads);

    RuleCaptureTarget screen = RuleCaptureTarget::defaultTarget();
    screen.screenIdentifier = screenName;
    const auto onScreen = [&](const char* key) {
        RuleComponentInstance instance = *catalog.newInstance(RuleComponentKey(QString::fromLatin1(key)));
        instance.configuration.values.insert_or_assign(QStringLiteral("captureTarget"),
                                                       screen.componentValue());
        return instance;
    };
    RuleComponentInstance download =
        *catalog.newInstance(RuleComponentKey(QStringLiteral("action.web.download-from-url")));
    download.configuration.values.insert_or_assign(QStringLiteral("url"),
                                                   RuleComponentValue::string(body.toString()));
    download.configuration.values.insert_or_assign(QStringLiteral("destinationFolder"),
                                                   RuleComponentValue::string(rules.downloads));
    download.configuration.values.insert_or_assign(QStringLiteral("timeout"),
                                                   RuleComponentValue::number(600));

    RuleFile file;
    file.schemaVersion = RuleFile::kSupportedSchemaVersion;
    file.rules.push_back(
        calledRule(catalog, rules.capture, onScreen("action.image.capture-screen-or-window")));
    file.rules.push_back(
        calledRule(catalog, rules.recognition, onScreen("action.image.recognize-text-on-screen")));
    file.rules.push_back(calledRule(catalog, rules.download, std::move(download)));
    rules.file = encodeRuleFile(file);
    return rules;
}

/// The `mivo` to start: this build's, or the one MIVO_BENCHMARKED_BINARY names (another build, to
/// compare).
QString program() { return qEnvironmentVariable("MIVO_BENCHMARKED_BINARY", QStringLiteral(MIVO_BINARY)); }

/// Mivo, started and armed, its output gathered as it comes.
class RunningMivo {
public:
    explicit RunningMivo(const bench::MivoHome& home)
        : m_home(home) {
        m_process.setProcessEnvironment(home.environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
        m_process.start(program(), {});
    }
    ~RunningMivo() { bench::stopProcess(m_process); }

    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    bool waitUntilArmed(int ruleCount) {
        const QByteArray armed = QByteArrayLiteral("Armed ") + QByteArray::number(ruleCount) + " rules";
        return runLoopUntil([&] { return m_output.contains(armed) || !isRunning(); }, 60s) && isRunning();
    }
    /// Calls the rule as a user's shell script does, and waits for its marker; whether it came.
    bool call(const CalledRule& rule, std::chrono::milliseconds timeout) {
        QProcess trigger;
        trigger.setProcessEnvironment(m_home.environment);
        trigger.start(program(), {QStringLiteral("trigger"), QStringLiteral("--kind"),
                                  QStringLiteral("shell"), rule.id.toString(QUuid::WithoutBraces)});
        const bool called = runLoopUntil([&] { return trigger.state() == QProcess::NotRunning; }, 30s) &&
                            trigger.exitStatus() == QProcess::NormalExit && trigger.exitCode() == 0;
        return called &&
               runLoopUntil([&] { return QFileInfo::exists(rule.marker) || !isRunning(); }, timeout) &&
               isRunning();
    }
    QByteArray output() const { return m_output; }

private:
    const bench::MivoHome& m_home;
    QProcess m_process;
    QByteArray m_output;
};

/// The most lines a text recognition found, as the execution log under `folder` records it
/// (the log keeps the count, not the text); -1 without a record.
int recognizedLines(const QString& folder) {
    static const QRegularExpression count(QStringLiteral("\"recognizedLineCount\":(\\d+)"));
    int most = -1;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = count.globalMatch(text); match.hasNext();) {
            most = std::max(most, match.next().captured(1).toInt());
        }
    }
    return most;
}

void BM_ApplicationMemoryAfterUse(benchmark::State& state) {
    QScreen* screen = QGuiApplication::primaryScreen();
    BodyServer server(kDownloadBytes);
    if (screen == nullptr || !server.isListening()) {
        state.SkipWithError("no screen, or the loopback server could not listen");
        return;
    }
    Desktop desktop;
    if (!desktop.isUsable()) {
        state.SkipWithError("no X display with a window manager");
        return;
    }
    PrintedTextWindow printed;
    printed.setGeometry(screen->geometry());
    for (auto _ : state) {
        QTemporaryDir work;
        const Rules rules = makeRules(work.path(), screen->name(), server.url());
        bench::MivoHome home(rules.file);
        RunningMivo mivo(home);
        if (!mivo.waitUntilArmed(3)) {
            state.SkipWithError(
                ("Mivo did not arm its 3 rules: " + mivo.output().right(2000)).toStdString().c_str());
            return;
        }
        // Whatever the start left to do (the tray, the bus name, the start-up memory's return) is
        // done before the idle figure.
        runLoopFor(kSettle);
        const qint64 pid = mivo.pid();
        const double idle = rollupMiB(pid, "Rss");
        const double idleAnonymous = rollupMiB(pid, "Anonymous");

        if (!mivo.call(rules.capture, 60s)) {
            state.SkipWithError("the capture rule did not run to its end");
            return;
        }
        // The log window, opened from the main window's run status of the capture and closed. The
        // pointer rests away from Mivo's windows before, and leaves the run status once the
        // window shows, as the user's does: a tooltip left open under it is no part of the
        // window's memory.
        const QPoint away = screen->geometry().bottomLeft();
        desktop.movePointer(away);
        runLoopFor(kSettle);
        const double beforeLogView = rollupMiB(pid, "Rss");
        const double beforeLogViewAnonymous = rollupMiB(pid, "Anonymous");
        const double beforeLogViewPrivate = rollupMiB(pid, "Private_Dirty");
        const double beforeLogViewShared = sharedMemoryMiB(pid);
        const std::optional<xcb_window_t> mainWindow = desktop.window(pid, QStringLiteral("Mivo"));
        const std::optional<QPoint> status =
            mainWindow ? runStatusInHeader(desktop, *mainWindow) : std::nullopt;
        if (!status) {
            state.SkipWithError("the main window, or the run status in its header, is not on the screen");
            return;
        }
        desktop.click(*status);
        std::optional<xcb_window_t> logWindow;
        const auto logWindowShown = [&] {
            logWindow = desktop.window(pid, QStringLiteral("Mivo Execution Logs"));
            return logWindow.has_value();
        };
        if (!runLoopUntil(logWindowShown, 10s)) {
            state.SkipWithError(
                QStringLiteral("the log window did not open on a click at %1, %2 (main window %3)")
                    .arg(status->x())
                    .arg(status->y())
                    .arg(QString::number(desktop.geometry(*mainWindow).width()))
                    .toStdString()
                    .c_str());
            return;
        }
        desktop.movePointer(away);
        runLoopFor(kSettle);
        const double logViewOpen = rollupMiB(pid, "Rss");
        desktop.close(*logWindow);
        if (!runLoopUntil([&] { return !logWindowShown(); }, 10s)) {
            state.SkipWithError("the log window did not close");
            return;
        }
        runLoopFor(kSettle);
        const double afterLogView = rollupMiB(pid, "Rss");
        const double afterLogViewAnonymous = rollupMiB(pid, "Anonymous");
        const double afterLogViewPrivate = rollupMiB(pid, "Private_Dirty");
        const double afterLogViewShared = sharedMemoryMiB(pid);
        runLoopFor(kAfterUse - kSettle);
        const double longAfterLogView = rollupMiB(pid, "Rss");
        const double longAfterLogViewAnonymous = rollupMiB(pid, "Anonymous");
        const double longAfterLogViewPrivate = rollupMiB(pid, "Private_Dirty");
        const double longAfterLogViewShared = sharedMemoryMiB(pid);

        printed.show();
        printed.raise();
        runLoopFor(1s);
        const bool recognized = mivo.call(rules.recognition, 120s);
        printed.hide();
        if (!recognized) {
            state.SkipWithError(("the recognition rule did not run to its end: " + mivo.output().right(3000))
                                    .toStdString()
                                    .c_str());
            return;
        }
        const int lines = recognizedLines(QDir(home.folder.path()).filePath(QStringLiteral("data/Mivo")));
        if (lines < kPrintedLines) {
            state.SkipWithError("the recognition did not find the printed lines");
            return;
        }
        if (!mivo.call(rules.download, 600s)) {
            state.SkipWithError("the download rule did not run to its end");
            return;
        }
        const QStringList stored = QDir(rules.downloads).entryList(QDir::Files);
        if (stored.size() != 1 ||
            QFileInfo(QDir(rules.downloads).filePath(stored.first())).size() != kDownloadBytes) {
            state.SkipWithError("the download did not store the whole body");
            return;
        }
        QFile::remove(QDir(rules.downloads).filePath(stored.first()));
        const double used = rollupMiB(pid, "Rss");

        runLoopFor(kAfterUse);
        const double after = rollupMiB(pid, "Rss");
        const double afterAnonymous = rollupMiB(pid, "Anonymous");
        if (!mivo.isRunning() || after < 0) {
            state.SkipWithError("Mivo ended, or its memory could not be read");
            return;
        }
        // A `gsettings monitor` runs for the application's life (it follows the desktop's
        // settings); the recognition helper must have ended.
        const QStringList children = childProcesses(pid);
        if (std::any_of(children.begin(), children.end(), [](const QString& name) {
                return name.startsWith(QStringLiteral("mivo_tesseract"));
            })) {
            state.SkipWithError("the recognition helper still runs: its memory is not in the figure");
            return;
        }
        state.counters["idle_rss_mib"] = idle;
        state.counters["rss_after_use_mib"] = used;
        state.counters["rss_60s_after_mib"] = after;
        state.counters["kept_mib"] = after - idle;
        // Anonymous memory is what the work allocated; the rest are file pages, mostly the code of
        // the libraries it loaded (clean, shared, reclaimed by the system under pressure).
        state.counters["kept_anonymous_mib"] = afterAnonymous - idleAnonymous;
        state.counters["recognized_lines"] = lines;
        state.counters["rss_before_log_view_mib"] = beforeLogView;
        state.counters["rss_log_view_open_mib"] = logViewOpen;
        state.counters["rss_log_view_closed_mib"] = afterLogView;
        state.counters["log_view_kept_mib"] = afterLogView - beforeLogView;
        state.counters["log_view_kept_anonymous_mib"] = afterLogViewAnonymous - beforeLogViewAnonymous;
        state.counters["rss_log_view_closed_60s_mib"] = longAfterLogView;
        state.counters["log_view_kept_60s_mib"] = longAfterLogView - beforeLogView;
        state.counters["log_view_kept_60s_anonymous_mib"] =
            longAfterLogViewAnonymous - beforeLogViewAnonymous;
        // What the process holds that the system cannot take back: private dirty memory (its
        // heap, its threads' stacks) and the window system's image buffers it shares with the X
        // server. The resident size also counts the library and font pages the window touched,
        // which are clean, shared and dropped by the system under pressure (they move that
        // figure by megabytes, either way, from one run to the next).
        state.counters["log_view_kept_private_dirty_mib"] = afterLogViewPrivate - beforeLogViewPrivate;
        state.counters["log_view_kept_60s_private_dirty_mib"] =
            longAfterLogViewPrivate - beforeLogViewPrivate;
        state.counters["log_view_kept_shared_memory_mib"] = afterLogViewShared - beforeLogViewShared;
        state.counters["log_view_kept_60s_shared_memory_mib"] = longAfterLogViewShared - beforeLogViewShared;
    }
}

BENCHMARK(BM_ApplicationMemoryAfterUse)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
