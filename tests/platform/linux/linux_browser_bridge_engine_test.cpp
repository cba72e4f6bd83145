#include "platform/linux/browser_extension_protocol.h"
#include "platform/linux/linux_browser_bridge.h"
#include "platform/sim/simulated_clock.h"
#include "support/qt_warning_recorder.h"
#include "support/task_helpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {
namespace {

/// Lets what a clock's advance queued run: three turns of the event loop, not a length of time.
void runQueuedWork() {
    for (int turn = 0; turn < 3; ++turn) {
        bool turned = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&turned] { turned = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(test::detail::spinUntil([&] { return turned; }, std::chrono::milliseconds(5000)));
    }
}

using namespace std::chrono_literals;
namespace protocol = browser_extension;
using State = BrowserConnection::State;

/// An extension as the bridge meets it: a host connected to the socket, which says hello and
/// answers requests as a test tells it.
class FakeExtension {
public:
    static QString ownOrigin() {
        return QStringLiteral("chrome-extension://") + QLatin1String(protocol::kExtensionID) + u'/';
    }
    /// Connected, its host's hello naming `origin` (none: the host's hello is not said).
    explicit FakeExtension(const QString& socketPath, std::optional<QString> origin = ownOrigin()) {
        m_socket.connectToServer(socketPath);
        EXPECT_TRUE(m_socket.waitForConnected(5000));
        if (origin) {
            send({{QStringLiteral("type"), QStringLiteral("host")},
                  {QStringLiteral("origin"), *origin},
                  {QStringLiteral("browserProcess"), 1}});
        }
    }
    /// Whether the bridge has ended the connection.
    bool ended() {
        m_socket.waitForReadyRead(1);
        return m_socket.state() == QLocalSocket::UnconnectedState;
    }
    void hello(const QString& browser) {
        send({{QStringLiteral("type"), QStringLiteral("hello")}, {QStringLiteral("browser"), browser}});
    }
    void send(const QJsonObject& message) {
        const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
        m_socket.write(protocol::lengthPrefix(quint32(body.size())) + body);
        m_socket.flush();
    }
    /// The next request the bridge sent; none within the limit.
    std::optional<QJsonObject> nextRequest() {
        test::detail::spinUntil(
            [&] {
                m_buffer.append(m_socket.readAll());
                return m_buffer.size() >= 4 &&
                       m_buffer.size() >= 4 + qsizetype(protocol::readLengthPrefix(m_buffer.constData()));
            },
            5000ms);
        if (m_buffer.size() < 4) {
            return std::nullopt;
        }
        const qsizetype length = protocol::readLengthPrefix(m_buffer.constData());
        if (m_buffer.size() < 4 + length) {
            return std::nullopt;
        }
        const auto message = protocol::parseMessage(m_buffer.mid(4, length));
        m_buffer.remove(0, 4 + length);
        return message;
    }
    void close() { m_socket.abort(); }

private:
    QLocalSocket m_socket;
    QByteArray m_buffer;
};

class LinuxBrowserBridgeTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    SimulatedClock clock;

    QString applications() const { return root.filePath(QStringLiteral("applications")); }
    void install(const char* entry) {
        QDir().mkpath(applications());
        QFile file(QDir(applications()).filePath(QLatin1String(entry)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString profiles(const char* browser) const { return root.filePath(QLatin1String(browser)); }
    /// Writes a profile's Preferences (or Secure Preferences) holding `setting` as the
    /// extension's.
    void writeProfile(const char* browser, const char* profile, const QByteArray& setting,
                      const char* file = "Preferences") {
        const QString folder = profiles(browser) + u'/' + QLatin1String(profile);
        QDir().mkpath(folder);
        QFile preferences(folder + u'/' + QLatin1String(file));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly | QIODevice::Truncate));
        preferences.write(QByteArray(R"({"browser":{},"extensions":{"settings":{"aaaa":{"location":1},")") +
                          protocol::kExtensionID + "\":" + setting + "}}}");
    }
    std::unique_ptr<LinuxBrowserBridge> bridge(bool read = true) {
        LinuxBrowserBridge::Options options;
        options.socketPath = root.filePath(QStringLiteral("run/Mivo/browser-bridge.socket"));
        options.browsers = {
            {QStringLiteral("Google Chrome"), QStringLiteral("google-chrome.desktop"),
             profiles("google-chrome")},
            {QStringLiteral("Chromium"), QStringLiteral("chromium.desktop"), profiles("chromium")}};
        options.hostPath = QStringLiteral("/opt/mivo/libexec/mivo/mivo_browser_host");
        options.extensionFolder = QStringLiteral("/opt/mivo/share/mivo/browser-extension");
        options.applicationFolders = {applications()};
        QDir().mkpath(root.filePath(QStringLiteral("run")));
        auto made = std::make_unique<LinuxBrowserBridge>(clock, options);
        if (read) {
            test::runTask(made->installationRead(), 5000ms);
        }
        return made;
    }
    QString socketPath() const { return root.filePath(QStringLiteral("run/Mivo/browser-bridge.socket")); }
};

TEST_F(LinuxBrowserBridgeTest, TheConnectionNamesTheBrowserThatServesChrome) {
    const struct {
        const char* name;
        std::vector<const char*> installed;
        State state;
        const char* browser;
        const char* entry;
    } cases[] = {
        {"nothing installed", {}, State::noBrowser, "", ""},
        {"Chromium alone", {"chromium.desktop"}, State::extensionMissing, "Chromium", "chromium.desktop"},
        {"Google Chrome first",
         {"chromium.desktop", "google-chrome.desktop"},
         State::extensionMissing,
         "Google Chrome",
         "google-chrome.desktop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(applications()).removeRecursively();
        for (const char* entry : c.installed) {
            install(entry);
        }
        const auto made = bridge();
        const BrowserConnection connection = made->connection(BrowserKind::chrome);
        EXPECT_EQ(connection.state, c.state);
        EXPECT_EQ(connection.browserName, QString::fromLatin1(c.browser));
        EXPECT_EQ(connection.desktopEntryID, QString::fromLatin1(c.entry));
        EXPECT_EQ(made->connection(BrowserKind::safari), BrowserConnection{});
    }
}

TEST_F(LinuxBrowserBridgeTest, AClosedBrowsersProfilesSayWhereTheExtensionStands) {
    const QString unpacked = root.filePath(QStringLiteral("extension"));
    QDir().mkpath(unpacked);
    const QByteArray loaded = R"({"location":4,"path":")" + unpacked.toUtf8() + R"(","disable_reasons":[]})";
    const struct {
        const char* name;
        std::vector<std::pair<const char*, QByteArray>> chromium;
        const char* file;
        State state;
    } cases[] = {
        {"no profile", {}, "Preferences", State::extensionMissing},
        {"only the switches set before it was added",
         {{"Default", R"({"user_scripts_enabled":true})"}},
         "Preferences",
         State::extensionMissing},
        {"loaded unpacked, switched on", {{"Default", loaded}}, "Preferences", State::extensionInstalled},
        {"its folder gone",
         {{"Default", R"({"location":4,"path":"/nowhere/browser-extension","disable_reasons":[]})"}},
         "Preferences",
         State::extensionMissing},
        {"switched off",
         {{"Default", R"({"location":1,"path":"x/1.0","disable_reasons":[1]})"}},
         "Preferences",
         State::extensionOff},
        {"switched off, older profile",
         {{"Default", R"({"location":1,"path":"x/1.0","state":0,"disable_reasons":0})"}},
         "Preferences",
         State::extensionOff},
        {"off in one profile, on in another",
         {{"Default", R"({"location":1,"path":"x/1.0","disable_reasons":[1]})"}, {"Profile 1", loaded}},
         "Preferences",
         State::extensionInstalled},
        {"kept in Secure Preferences",
         {{"Default", R"({"location":1,"path":"x/1.0"})"}},
         "Secure Preferences",
         State::extensionInstalled},
    };
    install("chromium.desktop");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(profiles("chromium")).removeRecursively();
        for (const auto& [profile, setting] : c.chromium) {
            writeProfile("chromium", profile, setting, c.file);
            if (QLatin1String(c.file) != u"Preferences") {
                writeProfile("chromium", profile, "{}");
            }
        }
        const auto made = bridge();
        EXPECT_EQ(made->connection(BrowserKind::chrome).state, c.state);
    }

    // A browser whose profiles hold the extension serves before one whose do not.
    install("google-chrome.desktop");
    QDir(profiles("chromium")).removeRecursively();
    writeProfile("chromium", "Default", loaded);
    const auto both = bridge();
    EXPECT_EQ(both->connection(BrowserKind::chrome).browserName, QStringLiteral("Chromium"));
    EXPECT_EQ(both->connection(BrowserKind::chrome).state, State::extensionInstalled);

    // The extension switched off while Mivo runs: the rewritten Preferences are read anew.
    int announced = 0;
    both->setConnectionObserver([&] { ++announced; });
    const QString preferences = profiles("chromium") + QStringLiteral("/Default/Preferences");
    QFile::remove(preferences);
    writeProfile("chromium", "Default",
                 R"({"location":4,"path":")" + unpacked.toUtf8() + R"(","disable_reasons":[1]})");
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return both->connection(BrowserKind::chrome).state == State::extensionOff; }, 5000ms));
    EXPECT_GE(announced, 1);
}

TEST_F(LinuxBrowserBridgeTest, ARunWaitsBoundedForTheExtensionAndSaysWhyItIsNotThere) {
    install("chromium.desktop");
    const QString unpacked = root.filePath(QStringLiteral("extension"));
    QDir().mkpath(unpacked);
    const struct {
        const char* name;
        std::optional<QByteArray> setting;
        const char* sentence;
    } cases[] = {
        {"missing", std::nullopt,
         "Mivo's extension is not added to Chromium: add it as Mivo's Settings \u2192 Permissions shows."},
        {"switched off", R"({"location":1,"path":"x/1.0","disable_reasons":[1]})",
         "Turn on Mivo's extension in Chromium at chrome://extensions."},
        {"on, not answering", R"({"location":1,"path":"x/1.0","disable_reasons":[]})",
         "Mivo's extension in Chromium did not answer within 10 s: reload it at chrome://extensions, or quit "
         "and restart Chromium."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(profiles("chromium")).removeRecursively();
        if (c.setting) {
            writeProfile("chromium", "Default", *c.setting);
        }
        const auto made = bridge();
        test::TaskProbe<std::optional<QString>> wait(made->awaitExtension(BrowserKind::chrome, {}));
        if (made->connection(BrowserKind::chrome).state == State::extensionOff) {
            // Switched off it cannot connect: the run is told at once.
            ASSERT_TRUE(test::detail::spinUntil([&] { return wait.done(); }, 5000ms));
            EXPECT_EQ(wait.value(), QString::fromUtf8(c.sentence));
            continue;
        }
        clock.advance(LinuxBrowserBridge::kExtensionWait - 1ms);
        runQueuedWork();
        EXPECT_FALSE(wait.done()) << "the wait lasts its bound";
        clock.advance(1ms);
        ASSERT_TRUE(test::detail::spinUntil([&] { return wait.done(); }, 5000ms));
        EXPECT_EQ(wait.value(), QString::fromUtf8(c.sentence));
    }

    // An extension that connects during the wait ends it at once.
    const auto made = bridge();
    test::TaskProbe<std::optional<QString>> wait(made->awaitExtension(BrowserKind::chrome, {}));
    FakeExtension extension(socketPath());
    extension.hello(QStringLiteral("Chromium"));
    ASSERT_TRUE(test::detail::spinUntil([&] { return wait.done(); }, 5000ms));
    EXPECT_EQ(wait.value(), std::nullopt);
    EXPECT_EQ(test::runTask(made->awaitExtension(BrowserKind::chrome, {})), std::nullopt);
}

TEST_F(LinuxBrowserBridgeTest, ConnectionsPastTheCapAreRefusedAndAGoneOneIsForgotten) {
    const auto made = bridge();
    std::vector<std::unique_ptr<QLocalSocket>> sockets;
    for (std::size_t at = 0; at < LinuxBrowserBridge::kMaximumPeers + 2; ++at) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(socketPath());
        ASSERT_TRUE(socket->waitForConnected(5000));
        sockets.push_back(std::move(socket));
    }
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->peerCount() == LinuxBrowserBridge::kMaximumPeers; }, 5000ms));
    // The refused ones are ended by the bridge.
    ASSERT_TRUE(test::detail::spinUntil(
        [&] {
            return std::count_if(sockets.begin(), sockets.end(), [](const auto& socket) {
                       socket->waitForReadyRead(1);
                       return socket->state() == QLocalSocket::UnconnectedState;
                   }) == 2;
        },
        5000ms));
    // One that sent half of a large message and went leaves nothing held.
    QLocalSocket* big = sockets.front().get();
    big->write(protocol::lengthPrefix(protocol::kMaximumMessageBytes) + QByteArray(512 * 1024, 'x'));
    big->flush();
    big->abort();
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->peerCount() == LinuxBrowserBridge::kMaximumPeers - 1; }, 5000ms));
    QLocalSocket again;
    again.connectToServer(socketPath());
    ASSERT_TRUE(again.waitForConnected(5000));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->peerCount() == LinuxBrowserBridge::kMaximumPeers; }, 5000ms));
}

TEST_F(LinuxBrowserBridgeTest, OnlyAPeerThatSaidBothHellosInTimeIsTheExtension) {
    install("chromium.desktop");
    const auto made = bridge();
    test::QtMessageRecorder log(test::QtMessageRecorder::category("mivo.platform.browser"));

    // Silent connections fill every place; none keeps it past the hello's bound.
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (std::size_t at = 0; at < LinuxBrowserBridge::kMaximumPeers; ++at) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(socketPath());
        ASSERT_TRUE(silent.back()->waitForConnected(5000));
    }
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->peerCount() == LinuxBrowserBridge::kMaximumPeers; }, 5000ms));
    clock.advance(LinuxBrowserBridge::kHelloTimeout - 1ms);
    runQueuedWork();
    EXPECT_EQ(made->peerCount(), LinuxBrowserBridge::kMaximumPeers);
    clock.advance(1ms);
    ASSERT_TRUE(test::detail::spinUntil([&] { return made->peerCount() == 0; }, 5000ms));

    // An extension's hello without the host's origin first, and a host of another origin (it
    // comes back, and is said once): neither is the extension.
    FakeExtension withoutOrigin(socketPath(), std::nullopt);
    withoutOrigin.hello(QStringLiteral("Google Chrome"));
    ASSERT_TRUE(test::detail::spinUntil([&] { return withoutOrigin.ended(); }, 5000ms));
    for (int attempt = 0; attempt < 3; ++attempt) {
        FakeExtension other(socketPath(),
                            QStringLiteral("chrome-extension://abcdefghijklmnopabcdefghijklmnop/"));
        other.hello(QStringLiteral("Google Chrome"));
        ASSERT_TRUE(test::detail::spinUntil([&] { return other.ended(); }, 5000ms));
    }
    EXPECT_NE(made->connection(BrowserKind::chrome).state, State::connected);
    const QStringList lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString& line) { return line.contains(u"refused a host started for"); }),
              1)
        << lines.join(u'\n').toStdString();

    // The real one, once the places are free; it stays past the bound.
    FakeExtension extension(socketPath());
    extension.hello(QStringLiteral("Chromium"));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->connection(BrowserKind::chrome).state == State::connected; }, 5000ms));
    clock.advance(LinuxBrowserBridge::kHelloTimeout * 2);
    runQueuedWork();
    EXPECT_FALSE(extension.ended());
    EXPECT_EQ(made->connection(BrowserKind::chrome).state, State::connected);
}

TEST_F(LinuxBrowserBridgeTest, AGoogleChromeExtensionServesBeforeAChromiumOne) {
    install("chromium.desktop");
    const auto made = bridge();
    ASSERT_TRUE(made->isListening());
    int announced = 0;
    made->setConnectionObserver([&] { ++announced; });
    FakeExtension chromium(socketPath());
    chromium.hello(QStringLiteral("Chromium"));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->connection(BrowserKind::chrome).state == State::connected; }, 5000ms));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(made->connection(BrowserKind::chrome).browserName, QStringLiteral("Chromium"));
    FakeExtension chrome(socketPath());
    chrome.hello(QStringLiteral("Google Chrome"));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->connection(BrowserKind::chrome).browserName == u"Google Chrome"; }, 5000ms));
    EXPECT_EQ(made->connection(BrowserKind::chrome).desktopEntryID, QStringLiteral("google-chrome.desktop"));
    EXPECT_EQ(announced, 2);

    BrowserScriptRequest request;
    request.operation = BrowserScriptOperation::listTabs;
    request.windowID = QStringLiteral("7");
    request.tabIndex = 2;
    test::TaskProbe<BrowserScriptResult> call(made->execute(request));
    const std::optional<QJsonObject> sent = chrome.nextRequest();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->value(QStringLiteral("operation")).toString(), QStringLiteral("listTabs"));
    EXPECT_EQ(sent->value(QStringLiteral("windowID")).toString(), QStringLiteral("7"));
    EXPECT_EQ(sent->value(QStringLiteral("tabIndex")).toInteger(), 2);
    chrome.send({{QStringLiteral("type"), QStringLiteral("reply")},
                 {QStringLiteral("id"), sent->value(QStringLiteral("id"))},
                 {QStringLiteral("ok"), false},
                 {QStringLiteral("errorNumber"), -1728},
                 {QStringLiteral("errorMessage"), QStringLiteral("Can\u2019t get window id 7.")}});
    ASSERT_TRUE(test::detail::spinUntil([&] { return call.done(); }, 5000ms));
    BrowserScriptResult expected{true, false, -1728, QStringLiteral("Can\u2019t get window id 7."), {}};
    expected.answeredBy = QStringLiteral("Google Chrome");
    EXPECT_EQ(call.value(), expected);

    chrome.close();
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->connection(BrowserKind::chrome).browserName == u"Chromium"; }, 5000ms));
    // Safari's requests are never sent.
    request.browser = BrowserKind::safari;
    EXPECT_FALSE(test::runTask(made->execute(request)).apiCalled);
}

TEST_F(LinuxBrowserBridgeTest, AnExtensionThatNeverAnswersTimesOutOnTheClock) {
    const auto made = bridge();
    FakeExtension silent(socketPath());
    silent.hello(QStringLiteral("Chromium"));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->connection(BrowserKind::chrome).state == State::connected; }, 5000ms));
    test::TaskProbe<BrowserScriptResult> call(made->execute(BrowserScriptRequest{}));
    ASSERT_TRUE(silent.nextRequest());
    clock.advance(LinuxBrowserBridge::kAnswerTimeout - 1ms);
    runQueuedWork();
    EXPECT_FALSE(call.done());
    clock.advance(1ms);
    ASSERT_TRUE(test::detail::spinUntil([&] { return call.done(); }, 5000ms));
    EXPECT_TRUE(call.value().apiCalled);
    EXPECT_FALSE(call.value().apiSucceeded);
    EXPECT_EQ(call.value().errorNumber, -1712);
}

TEST_F(LinuxBrowserBridgeTest, TheManifestIsWrittenAtStartAndOnlyWhenItsContentChanges) {
    const QString folder = root.filePath(QStringLiteral("chromium/NativeMessagingHosts"));
    const QString manifest = folder + u'/' + QLatin1String(protocol::kHostName) + QStringLiteral(".json");
    {
        // A browser that is not installed gets no folders.
        const auto made = bridge();
        EXPECT_FALSE(QFileInfo::exists(profiles("chromium")));
        EXPECT_FALSE(QFileInfo::exists(profiles("google-chrome")));
        // Installed later: the next reading writes it.
        install("chromium.desktop");
        made->refreshInstallation();
        ASSERT_TRUE(test::detail::spinUntil([&] { return QFile::exists(manifest); }, 5000ms));
        EXPECT_FALSE(QFileInfo::exists(profiles("google-chrome")));
    }
    const QByteArray content =
        LinuxBrowserBridge::hostManifest(QStringLiteral("/opt/mivo/libexec/mivo/mivo_browser_host"));
    const auto read = [&] {
        QFile file(manifest);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(read(), content);
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'000'000'000);
    const auto age = [&] {
        QFile file(manifest);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    };
    age();
    LinuxBrowserBridge::writeHostManifests({folder}, content);
    EXPECT_EQ(QFileInfo(manifest).lastModified(), old);
    // Another place for the host: written anew.
    const QByteArray moved =
        LinuxBrowserBridge::hostManifest(QStringLiteral("/usr/libexec/mivo/mivo_browser_host"));
    LinuxBrowserBridge::writeHostManifests({folder}, moved);
    EXPECT_EQ(read(), moved);
    EXPECT_NE(QFileInfo(manifest).lastModified(), old);
}

/// A stand-in browser that runs until a line is written to its named pipe, then says why it
/// cannot start and exits with 21.
QString pipedBrowser(const QTemporaryDir& root) {
    const QString release = root.filePath(QStringLiteral("release-the-browser"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(release).constData(), 0600), 0);
    const QString standIn = root.filePath(QStringLiteral("piped-browser"));
    QFile script(standIn);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nread line < '" + QFile::encodeName(release) +
                 "'\necho 'The profile cannot be read.' >&2\nexit 21\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return standIn;
}

/// Ends the stand-in through its pipe, once it reads it.
void releaseBrowser(const QTemporaryDir& root) {
    const QByteArray release = QFile::encodeName(root.filePath(QStringLiteral("release-the-browser")));
    int pipe = -1;
    // Opening fails until the stand-in has it open for reading.
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return (pipe = ::open(release.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 10s));
    EXPECT_EQ(::write(pipe, "go\n", 3), 3);
    ::close(pipe);
}

/// Kills a stand-in's session and waits until its bridge has reaped it.
void endBrowser(qint64 process) {
    ::kill(-pid_t(process), SIGKILL);
    EXPECT_TRUE(test::detail::spinUntil([&] { return ::kill(pid_t(process), 0) != 0; }, 10s));
}

TEST_F(LinuxBrowserBridgeTest, RunsThatNeedTheBrowserWhileItStartsShareOneStartAndItsOutcome) {
    QDir().mkpath(applications());
    QFile entry(QDir(applications()).filePath(QStringLiteral("chromium.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Chromium\nExec=" +
                QFile::encodeName(pipedBrowser(root)) + "\n");
    entry.close();
    writeProfile("chromium", "Default", R"({"location":1,"path":"x/1.0","disable_reasons":[]})");
    const QString unanswered = QStringLiteral(
        "Mivo's extension in Chromium did not answer within 10 s: reload it at chrome://extensions, or quit "
        "and restart Chromium.");
    enum class End { connects, endsAsItStarts, boundPasses };
    const struct {
        const char* name;
        End end;
        std::optional<QString> outcome;
    } cases[] = {
        {"its extension connects", End::connects, std::nullopt},
        {"it ends as it starts", End::endsAsItStarts,
         QStringLiteral(
             "Chromium could not be started: it exited with status 21, saying \u201cThe profile cannot "
             "be read.\u201d.")},
        {"its bound passes", End::boundPasses, unanswered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = bridge();
        ASSERT_EQ(made->connection(BrowserKind::chrome).state, State::extensionInstalled);
        test::QtMessageRecorder log(test::QtMessageRecorder::category("mivo.platform.browser"));

        // Four runs of a hotkey pressed while the browser is closed, each starting it and then
        // waiting for its extension; the second one's run is stopped while it waits.
        const std::optional<BrowserBridge::Start> first = made->startBrowser(BrowserKind::chrome);
        ASSERT_TRUE(first && std::holds_alternative<qint64>(*first));
        const qint64 process = std::get<qint64>(*first);
        std::vector<std::unique_ptr<test::TaskProbe<std::optional<QString>>>> waits;
        CancellationSource stopped;
        for (int run = 0; run < 4; ++run) {
            if (run > 0) {
                clock.advance(320ms);
                EXPECT_EQ(made->startBrowser(BrowserKind::chrome), first)
                    << "run " << run << " started another";
            }
            waits.push_back(std::make_unique<test::TaskProbe<std::optional<QString>>>(
                made->awaitExtension(BrowserKind::chrome, run == 1 ? stopped.token() : CancellationToken{})));
        }
        stopped.cancel();
        ASSERT_TRUE(test::detail::spinUntil([&] { return waits[1]->done(); }, 5000ms));
        EXPECT_TRUE(waits[1]->threw<CancellationError>());

        const auto othersDone = [&] {
            return std::all_of(waits.begin(), waits.end(), [](const auto& wait) { return wait->done(); });
        };
        std::unique_ptr<FakeExtension> extension;
        switch (c.end) {
        case End::connects:
            extension = std::make_unique<FakeExtension>(socketPath());
            extension->hello(QStringLiteral("Chromium"));
            break;
        case End::endsAsItStarts:
            ASSERT_NO_FATAL_FAILURE(releaseBrowser(root));
            break;
        case End::boundPasses:
            // The start's bound, not each run's own: the last run asked 0.96 s after the start.
            clock.advance(LinuxBrowserBridge::kExtensionWait - 960ms - 1ms);
            runQueuedWork();
            EXPECT_FALSE(waits[0]->done()) << "the start lasts its bound";
            clock.advance(1ms);
            break;
        }
        ASSERT_TRUE(test::detail::spinUntil(othersDone, 10s));
        for (const int run : {0, 2, 3}) {
            SCOPED_TRACE(run);
            ASSERT_FALSE(waits[std::size_t(run)]->failed());
            EXPECT_EQ(waits[std::size_t(run)]->value(), c.outcome);
        }
        EXPECT_EQ(log.lines().filter(QStringLiteral("Started Chromium as process")).size(), 1)
            << log.lines().join(u'\n').toStdString();

        if (c.end != End::connects) {
            // A start that failed is over: the next run starts the browser again.
            const std::optional<BrowserBridge::Start> again = made->startBrowser(BrowserKind::chrome);
            ASSERT_TRUE(again && std::holds_alternative<qint64>(*again));
            EXPECT_NE(std::get<qint64>(*again), process);
            endBrowser(std::get<qint64>(*again));
        }
        if (c.end != End::endsAsItStarts) {
            endBrowser(process);
        }
    }
}

TEST_F(LinuxBrowserBridgeTest, ABrowserThatEndsWithSuccessFailsTheStartUnlessItHandedItOn) {
    const QString lock = profiles("chromium") + QStringLiteral("/SingletonLock");
    const QByteArray host = QSysInfo::machineHostName().toLocal8Bit();
    const QString unanswered = QStringLiteral(
        "Mivo's extension in Chromium did not answer within 10 s: reload it at chrome://extensions, or quit "
        "and restart Chromium.");
    const QString ended = QStringLiteral(
        "Chromium could not be started: it exited with status 0, saying \u201cOpening in existing browser "
        "session.\u201d.");
    const struct {
        const char* name;
        /// Run by the stand-in before it ends.
        QByteArray script;
        /// The lock a browser that runs already holds.
        std::optional<QByteArray> runningLock;
        QString outcome;
    } cases[] = {
        {"no browser is left", "", std::nullopt, ended},
        {"a lock whose browser is gone", "ln -s '" + host + "-'$$ '" + QFile::encodeName(lock) + "'\n",
         std::nullopt, ended},
        {"the running browser took it", "", host + '-' + QByteArray::number(::getpid()), unanswered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(profiles("chromium")).removeRecursively();
        writeProfile("chromium", "Default", R"({"location":1,"path":"x/1.0","disable_reasons":[]})");
        if (c.runningLock) {
            ASSERT_EQ(::symlink(c.runningLock->constData(), QFile::encodeName(lock).constData()), 0);
        }
        const QString standIn = root.filePath(QStringLiteral("handing-browser"));
        QFile script(standIn);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\n" + c.script + "echo 'Opening in existing browser session.'\nexit 0\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(applications());
        QFile entry(QDir(applications()).filePath(QStringLiteral("chromium.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        entry.write("[Desktop Entry]\nType=Application\nName=Chromium\nExec=" + QFile::encodeName(standIn) +
                    "\n");
        entry.close();

        const auto made = bridge();
        ASSERT_EQ(made->connection(BrowserKind::chrome).state, State::extensionInstalled);
        test::QtMessageRecorder log(test::QtMessageRecorder::category("mivo.platform.browser"));
        const std::optional<BrowserBridge::Start> start = made->startBrowser(BrowserKind::chrome);
        ASSERT_TRUE(start && std::holds_alternative<qint64>(*start));
        test::TaskProbe<std::optional<QString>> wait(made->awaitExtension(BrowserKind::chrome, {}));
        // The simulated clock stands still: only the browser's end can end the wait.
        ASSERT_TRUE(test::detail::spinUntil(
            [&] { return !log.lines().filter(QStringLiteral("ended with status 0")).isEmpty(); }, 10s));
        runQueuedWork();
        if (c.outcome == unanswered) {
            EXPECT_FALSE(wait.done()) << "the running browser's extension is waited for";
            clock.advance(LinuxBrowserBridge::kExtensionWait);
        }
        ASSERT_TRUE(test::detail::spinUntil([&] { return wait.done(); }, 5000ms));
        ASSERT_FALSE(wait.failed());
        EXPECT_EQ(wait.value(), c.outcome);
    }
}

} // namespace
} // namespace mivo
