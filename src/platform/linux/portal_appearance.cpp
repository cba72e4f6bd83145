#include "platform/linux/portal_appearance.h"

#include "platform/child_ending_with_parent.h"
#include "platform/linux/gsettings_key.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QProcess>
#include <memory>
#include <qcoro/qcorodbus.h>
#include <qcoro/qcoroprocess.h>

Q_LOGGING_CATEGORY(lcAppearance, "mivo.platform.appearance")

namespace mivo {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
constexpr int kCallTimeoutMs = 10'000;
const QString kDesktopSchema = QStringLiteral("org.gnome.desktop.interface");
const QString kGsettings = QStringLiteral("gsettings");
/// The standard error kept of a failed request.
constexpr qsizetype kRequestErrorLimit = 1024;

QStringList colorSchemeRequest(bool dark) {
    return {QStringLiteral("set"), kDesktopSchema, kColorSchemeKey,
            dark ? QStringLiteral("prefer-dark") : QStringLiteral("default")};
}

/// Ends a request's child that still runs and deletes it once its signals are done.
struct RequestChildDeleter {
    void operator()(QProcess* child) const {
        if (child->state() != QProcess::NotRunning) {
            child->kill();
        }
        child->deleteLater();
    }
};

QVariant unwrap(QVariant value) {
    // The older Read method wraps the value twice; D-Bus may hand either form over.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType) {
                break;
            }
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

} // namespace

PortalAppearance::PortalAppearance(QObject* parent)
    : Appearance(parent) {}

PortalAppearance::PortalAppearance(QDBusConnection bus, QObject* parent)
    : Appearance(parent) {
    attachBus(std::move(bus));
}

void PortalAppearance::attachBus(QDBusConnection bus) {
    if (m_bus || !bus.isConnected()) {
        return;
    }
    m_bus = std::move(bus);
    // QtDBus matches a "v" argument to a QDBusVariant slot parameter only once the type is known
    // to the meta-type system; without this the change signal is silently never delivered.
    qRegisterMetaType<QDBusVariant>();
    // No service in the match: naming one makes QtDBus look its owner up with a blocking call.
    // The sender is checked against the portal's owner instead.
    if (!m_bus->connect(QString(), kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                        SLOT(onSettingChanged(QString, QString, QDBusVariant)))) {
        qCWarning(lcAppearance) << "Cannot follow appearance changes:" << m_bus->lastError().message();
    }
    // Where requests write, and what holds wherever the portal does not answer for it.
    m_desktopSetting = std::make_unique<GSettingsKey>(kDesktopSchema, kColorSchemeKey);
    connect(m_desktopSetting.get(), &GSettingsKey::valueChanged, this, [this](const QString& value) {
        m_desktopDark = value == u"'prefer-dark'";
        if (!m_portalDark) {
            setDark(*m_desktopDark);
        }
    });
    connect(m_desktopSetting.get(), &GSettingsKey::unreadable, this, [] {
        qCDebug(lcAppearance) << "No desktop colour scheme through gsettings: only the portal's is followed";
    });
    m_ownerWatcher =
        new QDBusServiceWatcher(kPortalService, *m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_ownerWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                m_owner = newOwner;
                // Until the new portal (if any) answers, the desktop's setting holds.
                m_portalDark.reset();
                if (m_desktopDark) {
                    setDark(*m_desktopDark);
                }
                if (!newOwner.isEmpty()) {
                    // A restarted portal may hold another value.
                    ++m_changes;
                    m_reading = readColorScheme();
                }
            });
    m_reading = readColorScheme();
}

PortalAppearance::~PortalAppearance() { *m_alive = false; }

void PortalAppearance::takePortalValue(bool dark) {
    m_portalDark = dark;
    setDark(dark);
}

QString PortalAppearance::requestName(bool dark) const {
    return kGsettings + u' ' + colorSchemeRequest(dark).join(u' ');
}

QCoro::Task<SystemRequestAnswer> PortalAppearance::requestDarkAppearance(bool dark, CancellationToken token) {
    using Status = SystemRequestAnswer::Status;
    if (token.isCancelled()) {
        co_return SystemRequestAnswer{Status::unavailable, {}, QStringLiteral("The request was stopped.")};
    }
    // The desktop's own setting, which the monitor of it reports back.
    const std::unique_ptr<QProcess, RequestChildDeleter> child(new QProcess);
    child->setProcessChannelMode(QProcess::SeparateChannels);
    child->setStandardInputFile(QProcess::nullDevice());
    child->setStandardOutputFile(QProcess::nullDevice());
    const CancellationRegistration stop = token.onCancel([process = child.get()] { process->kill(); });
    // Ends with Mivo, however Mivo ends.
    const ChildCommand command = childEndingWithParent(kGsettings, colorSchemeRequest(dark));
    auto started = qCoro(child.get()).start(command.program, command.arguments);
    if (!co_await started) {
        co_return SystemRequestAnswer{
            Status::unavailable, QStringLiteral("not_started"),
            QStringLiteral("gsettings could not be started: %1").arg(child->errorString())};
    }
    auto finished = qCoro(child.get()).waitForFinished(-1);
    co_await finished;
    if (child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0) {
        co_return SystemRequestAnswer{};
    }
    QString complaint = QString::fromUtf8(child->readAllStandardError()).trimmed().left(kRequestErrorLimit);
    if (complaint.isEmpty()) {
        complaint = child->exitStatus() == QProcess::NormalExit
                        ? QStringLiteral("gsettings ended with status %1.").arg(child->exitCode())
                        : QStringLiteral("gsettings was ended by a signal.");
    }
    co_return SystemRequestAnswer{Status::refused, QStringLiteral("nonzero_exit"), std::move(complaint)};
}

bool PortalAppearance::colorSchemeIsDark(const QVariant& value) {
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    return ok && scheme == 1;
}

void PortalAppearance::setDark(bool dark) {
    if (m_dark.exchange(dark) != dark) {
        emit darkAppearanceChanged(dark);
    }
}

void PortalAppearance::onSettingChanged(const QString& settingsNamespace, const QString& key,
                                        const QDBusVariant& value) {
    if (!calledFromDBus() || m_owner.isEmpty() || message().service() != m_owner) {
        return;
    }
    if (settingsNamespace == kAppearanceNamespace && key == kColorSchemeKey) {
        ++m_changes;
        takePortalValue(colorSchemeIsDark(value.variant()));
    }
}

QCoro::Task<void> PortalAppearance::readColorScheme() {
    auto alive = m_alive;
    const quint64 changesBefore = m_changes;
    // ReadOne is the current method; portals before version 2 only have Read.
    for (const QString& method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        auto message =
            QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, method);
        message << kAppearanceNamespace << kColorSchemeKey;
        const QDBusPendingCall call = m_bus->asyncCall(message, kCallTimeoutMs);
        auto finished = qCoro(call).waitForFinished();
        const QDBusMessage reply = co_await finished;
        if (!*alive) {
            co_return;
        }
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            if (m_owner.isEmpty()) {
                m_owner = reply.service();
            }
            // A change signal seen meanwhile is newer than this answer.
            if (m_changes == changesBefore) {
                takePortalValue(colorSchemeIsDark(reply.arguments().constFirst()));
            }
            co_return;
        }
        if (reply.errorName() != u"org.freedesktop.DBus.Error.UnknownMethod") {
            qCDebug(lcAppearance) << "No appearance setting from the desktop portal:" << reply.errorMessage();
            co_return;
        }
    }
}

} // namespace mivo
