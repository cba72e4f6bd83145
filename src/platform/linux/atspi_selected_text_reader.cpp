#include "platform/linux/atspi_selected_text_reader.h"

#include "platform/linux/bus_probe.h"
#include "platform/linux/xcb_held_keys.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QLoggingCategory>
#include <QtConcurrent>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcAccessibility, "mivo.platform.accessibility")

namespace mivo {

namespace {

/// An application that takes longer than this for one answer counts as not answering.
constexpr int kCallTimeoutMs = 5000;
/// How long the accessibility bus has to take a new connection.
constexpr std::chrono::milliseconds kConnectLimit{5000};
/// The focused element lies this deep at most, and is among the first this many elements.
constexpr int kWalkDepth = 48;
constexpr qsizetype kWalkElements = 2000;
/// How long a read waits for the keys held on the keyboard to come up.
constexpr std::chrono::milliseconds kHeldKeysLimit{2000};

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");

// Bits of the AT-SPI state set (AtspiStateType).
constexpr int kStateActive = 1;
constexpr int kStateFocused = 12;
constexpr int kStateShowing = 25;
constexpr int kStateManagesDescendants = 31;

/// One accessible object: the bus name of its application and its path there.
struct Element {
    QString service;
    QString path;
};

QDBusPendingCall ask(const QDBusConnection& bus, const Element& element, const QString& interface,
                     const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(element.service, element.path, interface, method);
    message.setArguments(arguments);
    // An application that left the bus is not started again.
    message.setAutoStartService(false);
    return bus.asyncCall(message, kCallTimeoutMs);
}

bool answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

/// Whether a call ended because no answer came within its timeout.
bool timedOut(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"));
}

/// The elements of an "a(so)" answer, without the null element.
QList<Element> elementsOf(const QVariant& value) {
    QList<Element> elements;
    if (!value.canConvert<QDBusArgument>()) {
        return elements;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(so)")) {
        return elements;
    }
    argument.beginArray();
    while (!argument.atEnd()) {
        Element element;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> element.service >> path;
        argument.endStructure();
        element.path = path.path();
        if (!element.service.isEmpty() && element.path != kNullPath) {
            elements.append(std::move(element));
        }
    }
    argument.endArray();
    return elements;
}

/// The state bits of an "au" answer.
quint64 statesOf(const QVariant& value) {
    QList<uint> words;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("au")) {
            argument >> words;
        }
    } else {
        words = value.value<QList<uint>>();
    }
    quint64 states = 0;
    for (qsizetype index = 0; index < std::min<qsizetype>(words.size(), 2); ++index) {
        states |= quint64(words[index]) << (32 * index);
    }
    return states;
}

bool has(quint64 states, int state) { return (states & (quint64(1) << state)) != 0; }

/// The bus name, among the registry's applications, of the one that `processIdentifier` runs.
QCoro::Task<std::optional<QString>> applicationOf(QDBusConnection bus, qint64 processIdentifier) {
    QDBusPendingCall listing = ask(bus, {QStringLiteral("org.a11y.atspi.Registry"), kRootPath}, kAccessible,
                                   QStringLiteral("GetChildren"));
    const QDBusMessage applications = co_await listing;
    if (!answered(applications)) {
        co_return std::nullopt;
    }
    const QList<Element> listed = elementsOf(applications.arguments().first());
    // All questions out before the first answer is awaited.
    QList<QDBusPendingCall> processes;
    for (const Element& application : listed) {
        QDBusMessage question = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        question.setArguments({application.service});
        processes.append(bus.asyncCall(question, kCallTimeoutMs));
    }
    std::optional<QString> found;
    for (qsizetype index = 0; index < processes.size(); ++index) {
        const QDBusMessage process = co_await processes[index];
        if (!found && answered(process) && process.arguments().first().toLongLong() == processIdentifier) {
            found = listed[index].service;
        }
    }
    co_return found;
}

/// The focused element a walk found, and whether the application left a question of it
/// unanswered.
struct Walk {
    std::optional<Element> focused;
    bool unanswered = false;
};

/// The application's element that has the focus: breadth first from its root, in its active
/// window when it says which that is, through what shows only.
QCoro::Task<Walk> focusedElementOf(QDBusConnection bus, QString service) {
    bool unanswered = false;
    QList<Element> level{{service, kRootPath}};
    qsizetype seen = 1;
    for (int depth = 0; depth <= kWalkDepth && !level.isEmpty(); ++depth) {
        QList<QDBusPendingCall> stateCalls;
        for (const Element& element : level) {
            stateCalls.append(ask(bus, element, kAccessible, QStringLiteral("GetState")));
        }
        QList<Element> open;
        QList<Element> active;
        for (qsizetype index = 0; index < level.size(); ++index) {
            const QDBusMessage reply = co_await stateCalls[index];
            if (!answered(reply)) {
                unanswered = unanswered || timedOut(reply);
                continue;
            }
            const quint64 states = statesOf(reply.arguments().first());
            if (depth > 0 && has(states, kStateFocused)) {
                co_return Walk{level[index], false};
            }
            if (depth > 0 && (!has(states, kStateShowing) || has(states, kStateManagesDescendants))) {
                continue;
            }
            open.append(level[index]);
            if (depth == 1 && has(states, kStateActive)) {
                active.append(level[index]);
            }
        }
        if (!active.isEmpty()) {
            open = active;
        }
        QList<QDBusPendingCall> childCalls;
        for (const Element& element : open) {
            childCalls.append(ask(bus, element, kAccessible, QStringLiteral("GetChildren")));
        }
        QList<Element> next;
        for (QDBusPendingCall& call : childCalls) {
            const QDBusMessage reply = co_await call;
            if (answered(reply)) {
                next.append(elementsOf(reply.arguments().first()));
            } else {
                unanswered = unanswered || timedOut(reply);
            }
        }
        if (seen + next.size() > kWalkElements) {
            next.resize(std::max<qsizetype>(0, kWalkElements - seen));
        }
        seen += next.size();
        level = std::move(next);
    }
    co_return Walk{std::nullopt, unanswered};
}

/// The selected text of an element that offers text, its selections joined by line feeds.
QCoro::Task<FocusedSelection> selectedTextOf(QDBusConnection bus, Element element) {
    const auto noText = [](const QDBusMessage& reply) {
        return FocusedSelection{std::nullopt, QStringLiteral("the focused element offers no text"),
                                timedOut(reply)};
    };
    QDBusPendingCall counting = ask(bus, element, kText, QStringLiteral("GetNSelections"));
    const QDBusMessage count = co_await counting;
    if (!answered(count)) {
        co_return noText(count);
    }
    QStringList parts;
    for (int index = 0; index < count.arguments().first().toInt(); ++index) {
        QDBusPendingCall bounds = ask(bus, element, kText, QStringLiteral("GetSelection"), {index});
        const QDBusMessage range = co_await bounds;
        if (!answered(range) || range.arguments().size() < 2) {
            co_return noText(range);
        }
        const int start = range.arguments().at(0).toInt();
        const int end = range.arguments().at(1).toInt();
        if (start == end) {
            continue;
        }
        QDBusPendingCall reading =
            ask(bus, element, kText, QStringLiteral("GetText"), {std::min(start, end), std::max(start, end)});
        const QDBusMessage text = co_await reading;
        if (!answered(text)) {
            co_return noText(text);
        }
        parts.append(text.arguments().first().toString());
    }
    co_return FocusedSelection{parts.join(QLatin1Char('\n')), {}};
}

/// Blocking: on a pool thread. Waits, at most `kHeldKeysLimit`, for the keys down on the
/// display's keyboard to come up. A read started by a hotkey begins while its keys are down:
/// until they are up the hotkey's grab holds the keyboard, and toolkits take the focus from
/// their windows for as long (no element of theirs is focused).
void waitForHeldKeys() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
            xcb_screen_next(&screens);
        }
        if (screens.rem > 0) {
            XcbHeldKeys held(connection, screens.data->root);
            held.waitUntilUp(kHeldKeysLimit);
        }
    }
    xcb_disconnect(connection);
}

/// Blocking: on a pool thread. QtDBus waits for the bus's handshake without end, so the bus is
/// first asked whether it answers at all.
std::optional<QDBusConnection> connectAccessibilityBus(const QString& address, const QString& name) {
    if (!busAnswers(address.toUtf8(), kConnectLimit).value_or(true)) {
        return std::nullopt;
    }
    QDBusConnection connection = QDBusConnection::connectToBus(address, name);
    if (!connection.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return std::nullopt;
    }
    return connection;
}

} // namespace

AtspiSelectedTextReader::AtspiSelectedTextReader(QObject* parent)
    : SelectedTextReader(parent) {}

void AtspiSelectedTextReader::attachSessionBus(QDBusConnection bus) {
    if (!m_session && bus.isConnected()) {
        m_session = std::move(bus);
    }
}

QString AtspiSelectedTextReader::callName() const { return QStringLiteral("AT-SPI Text"); }

std::optional<QDBusConnection> AtspiSelectedTextReader::heldConnection() const {
    // A copy: given to co_return as it stands, the member would be moved from, and the next read
    // would find no connection and make another.
    return m_accessibility;
}

QCoro::Task<std::optional<QDBusConnection>> AtspiSelectedTextReader::accessibilityBus() {
    if (m_accessibility && m_accessibility->isConnected()) {
        co_return heldConnection();
    }
    if (!m_connecting) {
        if (!m_session) {
            co_return std::nullopt;
        }
        // Asked each time there is no connection: the bus may have been started (or restarted
        // at another address) since.
        QDBusMessage question =
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        QDBusPendingCall asking = m_session->asyncCall(question, kCallTimeoutMs);
        const QDBusMessage reply = co_await asking;
        if (m_accessibility && m_accessibility->isConnected()) {
            co_return heldConnection();
        }
        if (m_connecting) {
            // Another read asked at the same time and is connecting: join it below.
        } else if (!answered(reply) || reply.arguments().first().toString().isEmpty()) {
            qCInfo(lcAccessibility).noquote()
                << QStringLiteral("No accessibility bus: %1").arg(reply.errorMessage());
            co_return std::nullopt;
        } else {
            if (m_accessibility) {
                QDBusConnection::disconnectFromBus(m_accessibility->name());
                m_accessibility.reset();
            }
            const QString name = QStringLiteral("mivo_accessibility_bus_%1").arg(++m_connections);
            m_connecting =
                QtConcurrent::run(connectAccessibilityBus, reply.arguments().first().toString(), name);
        }
    }
    QFuture<std::optional<QDBusConnection>> connecting = *m_connecting;
    co_await connecting;
    m_connecting.reset();
    const std::optional<QDBusConnection> connection =
        connecting.resultCount() > 0 ? connecting.result() : std::nullopt;
    if (connection && !m_accessibility) {
        m_accessibility = connection;
    } else if (!connection) {
        qCInfo(lcAccessibility) << "The accessibility bus did not take a connection";
    }
    co_return heldConnection();
}

QCoro::Task<FocusedSelection> AtspiSelectedTextReader::readFocusedSelection(qint64 processIdentifier) {
    QFuture<void> keysUp = QtConcurrent::run(waitForHeldKeys);
    auto connecting = accessibilityBus();
    const std::optional<QDBusConnection> bus = co_await connecting;
    if (!bus) {
        co_return FocusedSelection{std::nullopt, QStringLiteral("no accessibility bus")};
    }
    auto finding = applicationOf(*bus, processIdentifier);
    const std::optional<QString> application = co_await finding;
    if (!application) {
        co_return FocusedSelection{std::nullopt,
                                   QStringLiteral("the application is not on the accessibility bus")};
    }
    co_await keysUp;
    auto walking = focusedElementOf(*bus, *application);
    const Walk walk = co_await walking;
    if (!walk.focused) {
        co_return FocusedSelection{std::nullopt,
                                   walk.unanswered ? QStringLiteral("the application did not answer")
                                                   : QStringLiteral("no focused element was found"),
                                   walk.unanswered};
    }
    auto reading = selectedTextOf(*bus, *walk.focused);
    co_return co_await reading;
}

} // namespace mivo
