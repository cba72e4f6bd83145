#include "platform/linux/desktop_overview.h"

#include "platform/linux/bus_property_mirror.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QTimer>
#include <qcoro/qcorodbuspendingcall.h>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcOverview, "mivo.platform.overview", QtInfoMsg)

const QString kGnomeShell = QStringLiteral("org.gnome.Shell");
const QString kGnomeShellPath = QStringLiteral("/org/gnome/Shell");
const QString kOverviewActive = QStringLiteral("OverviewActive");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kKGlobalAccel = QStringLiteral("org.kde.kglobalaccel");
const QString kKWinComponent = QStringLiteral("/component/kwin");
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
const QString kOverviewShortcut = QStringLiteral("Overview");

std::optional<bool> booleanOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    QVariant value = reply.arguments().constFirst();
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    if (value.metaType() != QMetaType::fromType<bool>()) {
        return std::nullopt;
    }
    return value.toBool();
}

DesktopOverview::Request answerOf(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return {true, 0, QStringLiteral("success")};
    }
    return {true, 1, reply.errorName() + QStringLiteral(": ") + reply.errorMessage()};
}

const char* shellName(DesktopOverview::Shell shell) {
    switch (shell) {
    case DesktopOverview::Shell::gnomeShell:
        return "GNOME Shell";
    case DesktopOverview::Shell::kwin:
        return "KWin";
    case DesktopOverview::Shell::none:
        break;
    }
    return "none";
}

} // namespace

DesktopOverview::DesktopOverview(QObject* parent)
    : QObject(parent) {}

DesktopOverview::~DesktopOverview() = default;

void DesktopOverview::attachBus(QDBusConnection bus) {
    if (m_bus || !bus.isConnected()) {
        return;
    }
    m_bus = bus;
    m_gnomeShell = std::make_unique<BusNameOwner>(bus, kGnomeShell);
    m_kglobalaccel = std::make_unique<BusNameOwner>(bus, kKGlobalAccel);
    connect(m_gnomeShell.get(), &BusNameOwner::ownerChanged, this, &DesktopOverview::decide);
    connect(m_kglobalaccel.get(), &BusNameOwner::ownerChanged, this, [this] {
        ++m_kglobalaccelOwners;
        m_followUps = 0;
        m_kwinComponent.reset();
        m_withoutKWin.store(false, std::memory_order_release);
        decide();
        checkKWinComponent();
    });
}

DesktopOverview::Shell DesktopOverview::shell() const {
    const Shell now = m_shell.load(std::memory_order_acquire);
    if (now == Shell::none) {
        lookAgainForKWin();
    }
    return now;
}

void DesktopOverview::lookAgainForKWin() const {
    if (m_shell.load(std::memory_order_acquire) == Shell::none &&
        m_withoutKWin.load(std::memory_order_acquire) &&
        !m_lookingForKWin.exchange(true, std::memory_order_acq_rel)) {
        // Queued to the main thread, where the bus owner lives; dropped if this object goes.
        auto* self = const_cast<DesktopOverview*>(this);
        QMetaObject::invokeMethod(
            self, [self] { self->checkKWinComponent(); }, Qt::QueuedConnection);
    }
}

void DesktopOverview::checkKWinComponent() {
    const quint64 check = ++m_kwinChecks;
    const QString owner = m_kglobalaccel->owner();
    if (owner.isEmpty()) {
        m_lookingForKWin.store(false, std::memory_order_release);
        return;
    }
    m_lookingForKWin.store(true, std::memory_order_release);
    // kglobalaccel also runs for other desktops' applications: only KWin's component has the
    // shortcut. Asked of this owner, so that an answer from a daemon that is gone never counts.
    const QDBusMessage call = QDBusMessage::createMethodCall(
        owner, kKWinComponent, QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, check](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (check != m_kwinChecks) {
                    return;
                }
                const QDBusMessage reply = finished->reply();
                m_kwinComponent =
                    reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                    reply.arguments().constFirst().toString().contains(u'"' + kComponentInterface + u'"');
                m_withoutKWin.store(!*m_kwinComponent, std::memory_order_release);
                m_lookingForKWin.store(false, std::memory_order_release);
                decide();
                if (!*m_kwinComponent) {
                    followUp();
                }
            });
}

void DesktopOverview::followUp() {
    if (m_followUps >= kFollowUps) {
        return;
    }
    const int delay = kFirstFollowUpMs << m_followUps++;
    const quint64 owners = m_kglobalaccelOwners;
    QTimer::singleShot(delay, this, [this, owners] {
        if (owners == m_kglobalaccelOwners) {
            lookAgainForKWin();
        }
    });
}

void DesktopOverview::decide() {
    const Shell next = !m_gnomeShell->owner().isEmpty() ? Shell::gnomeShell
                       : !m_kglobalaccel->owner().isEmpty() && m_kwinComponent.value_or(false) ? Shell::kwin
                                                                                               : Shell::none;
    if (m_shell.exchange(next, std::memory_order_acq_rel) != next) {
        qCDebug(lcOverview) << "the overview of windows is" << shellName(next) << "'s";
        emit shellChanged();
    }
}

QCoro::Task<std::optional<bool>> DesktopOverview::readShown() {
    if (shell() != Shell::gnomeShell || !m_bus) {
        co_return std::nullopt;
    }
    QDBusMessage get =
        QDBusMessage::createMethodCall(kGnomeShell, kGnomeShellPath, kProperties, QStringLiteral("Get"));
    get << kGnomeShell << kOverviewActive;
    QDBusPendingCall pending = m_bus->asyncCall(get, kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    co_return booleanOf(reply);
}

QCoro::Task<DesktopOverview::Request> DesktopOverview::toggle() {
    const Shell now = shell();
    if (now == Shell::none || !m_bus) {
        co_return Request{};
    }
    if (now == Shell::kwin) {
        QDBusMessage invoke = QDBusMessage::createMethodCall(
            kKGlobalAccel, kKWinComponent, kComponentInterface, QStringLiteral("invokeShortcut"));
        invoke << kOverviewShortcut;
        QDBusPendingCall pending = m_bus->asyncCall(invoke, kCallTimeoutMs);
        const QDBusMessage reply = co_await pending;
        co_return answerOf(reply);
    }
    // GNOME Shell has no toggle: the opposite of what it shows now.
    QCoro::Task<std::optional<bool>> reading = readShown();
    const std::optional<bool> shown = co_await reading;
    if (!shown) {
        co_return Request{false, std::nullopt,
                          QStringLiteral("GNOME Shell did not tell whether its overview shows.")};
    }
    QDBusMessage set =
        QDBusMessage::createMethodCall(kGnomeShell, kGnomeShellPath, kProperties, QStringLiteral("Set"));
    set << kGnomeShell << kOverviewActive << QVariant::fromValue(QDBusVariant(!*shown));
    QDBusPendingCall pending = m_bus->asyncCall(set, kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    co_return answerOf(reply);
}

} // namespace mivo
