#include "../input/input_action_test_support.h"
#include "actions/clipboard/get_selected_text_action_handler.h"
#include "model/catalog/rule_component_catalog.h"
#include "platform/key_codes.h"
#include "platform/linux/atspi_selected_text_reader.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_hotkey_center.h"
#include "platform/linux/x11_workspace.h"
#include "platform/linux/xcb_clipboard.h"
#include "support/accessibility_registry.h"
#include "support/gtk_entry.h"
#include "support/task_helpers.h"
#include "support/typing_target.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

class SelectedTextSystemTest : public ::testing::Test {
protected:
    SystemClock clock;
    RuleComponentCatalog catalog{{}, clock};
    X11Desktop desktop;
    X11Workspace workspace{desktop, clock};
    XcbClipboard clipboard;
    AtspiSelectedTextReader reader;
    GetSelectedTextActionHandler get{workspace, clipboard, reader, clock};
    QProcess accessibilityBus;
    test::AccessibilityRegistry registry;

    void SetUp() override {
        // The accessibility bus as a desktop session starts it; its applications join it when
        // they start.
        accessibilityBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                               {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(accessibilityBus.waitForStarted());
        QDBusConnection session = QDBusConnection::sessionBus();
        ASSERT_TRUE(test::detail::spinUntil(
            [&] { return session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value(); },
            10s));
        reader.attachSessionBus(session);
    }

    void TearDown() override {
        accessibilityBus.terminate();
        accessibilityBus.waitForFinished(5000);
    }

    RuleActionContext context() const { return RuleActionContext{.catalog = catalog}; }

    bool frontmostIs(qint64 processIdentifier) {
        return test::detail::spinUntil(
            [&] { return workspace.frontmostProcessIdentifier() == processIdentifier; }, 10s);
    }

    /// Whether the GTK entry came up with its selection, is the frontmost application and is
    /// on the accessibility bus.
    bool started(const test::GtkEntry& entry) {
        return entry.ready() && frontmostIs(entry.processIdentifier()) &&
               registry.waitUntilListed(entry.processIdentifier());
    }

    static void end(QProcess& process) {
        process.kill();
        process.waitForFinished(5000);
    }

    /// The connections this process holds to the accessibility bus (but the one this asks on
    /// and the registry's).
    int accessibilityConnections() const {
        const QDBusMessage address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (address.type() != QDBusMessage::ReplyMessage) {
            return -1;
        }
        const QString name = QStringLiteral("test_accessibility_count");
        int count = 0;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address.arguments().first().toString(), name);
            for (const QString& peer : bus.interface()->registeredServiceNames().value()) {
                if (peer.startsWith(u':') && peer != bus.baseService() && peer != registry.baseService() &&
                    bus.interface()->servicePid(peer).value() == uint(QCoreApplication::applicationPid())) {
                    ++count;
                }
            }
        }
        QDBusConnection::disconnectFromBus(name);
        return count;
    }

    std::optional<test::ThrownError> errorOf(QCoro::Task<RuleActionExecutionResult> task,
                                             std::chrono::milliseconds limit) {
        return test::runTask(test::codedErrorOf(std::move(task)), limit);
    }
};

TEST_F(SelectedTextSystemTest, TheFocusedElementsSelectionIsReadThroughTheAccessibilityBus) {
    {
        SCOPED_TRACE("a GTK 3 entry");
        test::GtkEntry entry(QStringLiteral("Grüße from the entry"), 6, 10);
        ASSERT_TRUE(started(entry));
        const RuleActionExecutionResult result = test::runTask(get.execute(context()), 10s);
        EXPECT_EQ(result.outputs.at(QStringLiteral("action.get-selected-text.text")),
                  RuleComponentValue::string(QStringLiteral("from")));
        EXPECT_EQ(result.logDetails.at(QStringLiteral("api")),
                  RuleLoggerLoggedValue::string(QStringLiteral("AT-SPI Text")));
        // Later reads use the connection the first one made.
        const int held = accessibilityConnections();
        EXPECT_GE(held, 1);
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(test::runTask(get.execute(context()), 10s)
                          .outputs.at(QStringLiteral("action.get-selected-text.text")),
                      RuleComponentValue::string(QStringLiteral("from")));
        }
        EXPECT_EQ(accessibilityConnections(), held);
    }
    {
        SCOPED_TRACE("a Qt line edit");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        test::TypingTarget field(QStringLiteral(MIVO_TYPING_TARGET), environment);
        ASSERT_TRUE(frontmostIs(field.processIdentifier()));
        ASSERT_TRUE(registry.waitUntilListed(field.processIdentifier()));
        field.send("select line edit words");
        ASSERT_EQ(field.next(1, {QStringLiteral("selected")}).size(), 1);
        const RuleActionExecutionResult result = test::runTask(get.execute(context()), 10s);
        EXPECT_EQ(result.outputs.at(QStringLiteral("action.get-selected-text.text")),
                  RuleComponentValue::string(QStringLiteral("line edit words")));
        EXPECT_EQ(result.logDetails.at(QStringLiteral("api")),
                  RuleLoggerLoggedValue::string(QStringLiteral("AT-SPI Text")));
    }
}

TEST_F(SelectedTextSystemTest, AReadStartedByAHeldHotkeyFindsTheFocusedEntryOnceTheKeysAreUp) {
    test::GtkEntry entry(QStringLiteral("held hotkey words"), 5, 11);
    ASSERT_TRUE(started(entry));
    // While the hotkey's key is down its grab holds the keyboard, and GTK takes the focus from
    // the entry's window for as long.
    X11HotkeyCenter hotkeys;
    std::unique_ptr<test::TaskProbe<RuleActionExecutionResult>> reading;
    const HotkeyRegistration registration = test::runTask(
        hotkeys.registerHotkey(HotkeyCombination{101, KeyModifier::command}, HotkeyRepeat::once, [&] {
            reading = std::make_unique<test::TaskProbe<RuleActionExecutionResult>>(get.execute(context()));
        }));
    ASSERT_TRUE(registration.isActive());
    QProcess chord;
    chord.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("xdotool keydown super+F9 && sleep 0.12 && xdotool keyup super+F9")});
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return reading && reading->done() && chord.state() == QProcess::NotRunning; }, 20s));
    ASSERT_FALSE(reading->failed());
    EXPECT_EQ(reading->value().outputs.at(QStringLiteral("action.get-selected-text.text")),
              RuleComponentValue::string(QStringLiteral("hotkey")));
    EXPECT_EQ(reading->value().logDetails.at(QStringLiteral("api")),
              RuleLoggerLoggedValue::string(QStringLiteral("AT-SPI Text")));
}

/// An xterm that selects `text` itself (an OSC 52 request for PRIMARY, allowed for it).
void startSelectingXterm(QProcess& xterm, const QString& text) {
    xterm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString selecting = text.isEmpty() ? QString()
                                             : QStringLiteral("printf '\\033]52;p;%1\\a'; ")
                                                   .arg(QString::fromLatin1(text.toUtf8().toBase64()));
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-xrm"), QStringLiteral("XTerm*disallowedWindowOps: 20,21,SetXprop"),
                 QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                 selecting + QStringLiteral("exec sleep 600")});
}

TEST_F(SelectedTextSystemTest, ATerminalsSelectionIsReadFromPrimaryWhileItIsTheFrontmostsOwn) {
    test::GtkEntry entry(QStringLiteral("an older selection"), 0, 8);
    ASSERT_TRUE(started(entry));
    QProcess xterm;
    startSelectingXterm(xterm, QStringLiteral("terminal words"));
    ASSERT_TRUE(frontmostIs(xterm.processId()));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] {
            return test::runTask(clipboard.selectionOwnerProcess(ClipboardSelection::primary)) ==
                   xterm.processId();
        },
        10s));
    const RuleActionExecutionResult result = test::runTask(get.execute(context()), 10s);
    EXPECT_EQ(result.outputs.at(QStringLiteral("action.get-selected-text.text")),
              RuleComponentValue::string(QStringLiteral("terminal words")));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("api")),
              RuleLoggerLoggedValue::string(clipboard.callNames().selectionRead));
    end(xterm);
}

TEST_F(SelectedTextSystemTest, AnotherProgramsSelectionIsNotTheFrontmostApplicationsSelectedText) {
    test::GtkEntry entry(QStringLiteral("selected elsewhere"), 0, 8);
    ASSERT_TRUE(started(entry));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] {
            return test::runTask(clipboard.selectionOwnerProcess(ClipboardSelection::primary)) ==
                   entry.processIdentifier();
        },
        10s));
    QProcess xterm;
    startSelectingXterm(xterm, QString());
    ASSERT_TRUE(frontmostIs(xterm.processId()));
    const std::optional<test::ThrownError> error = errorOf(get.execute(context()), 10s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QStringLiteral("selected_text_no_value"));
    end(xterm);
}

TEST_F(SelectedTextSystemTest, AnApplicationThatDoesNotAnswerOnTheAccessibilityBusEndsTheReadInTime) {
    test::GtkEntry entry(QStringLiteral("a stopped entry"), 0, 9);
    ASSERT_TRUE(started(entry));
    ::kill(pid_t(entry.processIdentifier()), SIGSTOP);
    QElapsedTimer elapsed;
    elapsed.start();
    // Its PRIMARY does not answer either: the read ends, within the bounds of both ways (the
    // loop turning all along, which runTask checks), blaming the application, not the selection.
    const std::optional<test::ThrownError> error = errorOf(get.execute(context()), 15s);
    const qint64 took = elapsed.elapsed();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QStringLiteral("selected_text_application_not_responding"));
    EXPECT_EQ(error->message,
              QStringLiteral("The focused application did not respond in time, so its selected text "
                             "could not be read."));
    EXPECT_LT(took, std::chrono::milliseconds(GetSelectedTextActionHandler::kAccessibilityLimit).count() +
                        GetSelectedTextActionHandler::kSelectionReadLimit.count() + 3000);
}

} // namespace
} // namespace mivo
