#include "ui/settings/permissions_settings_page.h"

#include "platform/notification_hub.h"
#include "shared/app_notification_names.h"
#include "shared/localization.h"
#include "shared/rule_system_permission_cache.h"
#include "ui/settings/settings_layout.h"
#include "ui/settings/settings_text.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

namespace {

const QColor kGranted(52, 199, 89);
const QColor kMissing(255, 59, 48);
/// A component that cannot work here: neither granted nor missing.
const QColor kUnsupported(142, 142, 147);
/// The system's font size for mini controls.
constexpr qreal kMiniControlFontSize = 9;

/// A 13-point symbol in a fixed colour.
class StatusSymbol final : public QWidget {
public:
    StatusSymbol(QString name, QColor color, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_color(std::move(color)) {
        setFixedSize(14, 14);
    }
    const QString& name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintSymbol(painter, QRectF(0.5, 0.5, 13, 13), m_name, m_color);
    }

private:
    QString m_name;
    QColor m_color;
};

/// The capsule that starts granting a missing permission.
AutomationPrimaryButton* missingPermissionButton(const QString& title, std::function<void()> action) {
    AutomationPrimaryButtonConfiguration button;
    button.title = title;
    button.action = std::move(action);
    button.geometry.height = 21;
    button.geometry.horizontalPadding = 10;
    button.geometry.verticalPadding = 0;
    button.geometry.cornerRadius = 999;
    button.fontSize = kMiniControlFontSize;
    button.fontWeight = QFont::Medium;
    button.contentSpacing = 7;
    return new AutomationPrimaryButton(std::move(button));
}

/// A card's accessory: its status symbol, then the button when there is one.
QWidget* accessoryOf(StatusSymbol* symbol, AutomationPrimaryButton* button) {
    auto* accessory = new QWidget;
    auto* row = new QHBoxLayout(accessory);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    if (button) {
        row->addSpacing(6);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    return accessory;
}

QWidget* cardHolding(QWidget* row) {
    auto* card = new SettingsCardSurface;
    card->contentLayout()->addWidget(row);
    return card;
}

} // namespace

PermissionStatusCard::PermissionStatusCard(AppPermissionState permission,
                                           std::function<void()> openSystemSettings, QWidget* parent)
    : QWidget(parent)
    , m_permission(permission) {
    const bool screen = permission.kind == AppPermissionState::Kind::screenRecording;
    const QString title =
        screen ? QStringLiteral("Screen Recording")
               : localizedAppString(QStringLiteral("permission.accessibility.title"),
                                    QStringLiteral("Accessibility"), AppStringTable::PermissionCopy);
    const QString detail =
        screen ? QStringLiteral("Allows Rules to see screen content for visual and app-aware workflows.")
               : QStringLiteral("Allows Rules to interact with app UI and move through workflows.");

    QWidget* accessory = nullptr;
    if (permission.isGranted) {
        accessory = accessoryOf(new StatusSymbol(QStringLiteral("checkmark.circle.fill"), kGranted), nullptr);
    } else {
        m_button =
            missingPermissionButton(QStringLiteral("Open System Settings"), std::move(openSystemSettings));
        accessory = accessoryOf(new StatusSymbol(QStringLiteral("xmark.circle.fill"), kMissing), m_button);
    }
    m_row = new SettingsDetailRow(
        title, detail, screen ? QStringLiteral("display") : QStringLiteral("accessibility"), accessory);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cardHolding(m_row));
}

QString PermissionStatusCard::statusSymbol() const {
    return m_permission.isGranted ? QStringLiteral("checkmark.circle.fill")
                                  : QStringLiteral("xmark.circle.fill");
}

BrowserAutomationCard::BrowserAutomationCard(State state, std::function<void()> addExtension, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_look(lookOf(m_state)) {
    const BrowserConnection& connection = m_state.connection;
    // The browser's own name when one serves the components.
    const QString title =
        connection.browserName.isEmpty() ? QStringLiteral("Google Chrome") : connection.browserName;
    const QString browser = title;
    QString detail;
    QWidget* accessory = nullptr;
    // The extensions page cannot be opened from outside the browser: the button starts the
    // browser and puts its address on the clipboard, to be pasted into the address bar.
    const auto openExtensionsPage = [addExtension = std::move(addExtension)] {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(kExtensionsPage));
        if (addExtension) {
            addExtension();
        }
    };
    switch (m_look) {
    case Look::allowed:
        detail = appUIText(QStringLiteral("Allows Rules to work with the browser's windows and tabs."));
        accessory = accessoryOf(new StatusSymbol(QStringLiteral("checkmark.circle.fill"), kGranted), nullptr);
        break;
    case Look::missing:
        detail =
            appUIText(QStringLiteral("Mivo's extension is not added to %1. \u201cAdd Extension\u201d opens "
                                     "%1 and copies chrome://extensions: paste it into the address bar, "
                                     "turn on Developer mode, click \u201cLoad unpacked\u201d, press "
                                     "Ctrl+L, paste the folder below (Copy) and click Open."))
                .arg(browser);
        m_button = missingPermissionButton(appUIText(QStringLiteral("Add Extension")), openExtensionsPage);
        accessory = accessoryOf(new StatusSymbol(QStringLiteral("xmark.circle.fill"), kMissing), m_button);
        break;
    case Look::off:
        detail =
            appUIText(QStringLiteral("Mivo's extension is switched off in %1. \u201cTurn It On\u201d opens "
                                     "%1 and copies chrome://extensions: paste it into the address bar and "
                                     "turn on the switch on Mivo's card."))
                .arg(browser);
        m_button = missingPermissionButton(appUIText(QStringLiteral("Turn It On")), openExtensionsPage);
        accessory = accessoryOf(new StatusSymbol(QStringLiteral("xmark.circle.fill"), kMissing), m_button);
        break;
    case Look::unsupported:
        detail = appUIText(
            QStringLiteral("Install Google Chrome or Chromium to let Rules work with its windows and tabs."));
        accessory = accessoryOf(new StatusSymbol(QStringLiteral("slash.circle"), kUnsupported), nullptr);
        break;
    }
    m_row = new SettingsDetailRow(title, detail, QStringLiteral("network"), accessory);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new SettingsCardSurface;
    card->contentLayout()->addWidget(m_row);
    if (m_look == Look::missing && !connection.extensionFolder.isEmpty()) {
        // The folder to choose, as text the user can select, and its Copy button.
        auto* folderRow = new QWidget;
        auto* folderLayout = new QHBoxLayout(folderRow);
        // Under the row's text, past its icon badge, as far in as the row's own padding.
        const int inset =
            int(SettingsLayoutMetrics::rowHorizontalPadding + SettingsLayoutMetrics::rowSpacing) +
            SettingsLayoutMetrics::iconBadgeSize;
        folderLayout->setContentsMargins(inset, 6, int(SettingsLayoutMetrics::rowHorizontalPadding), 0);
        m_folder = new SettingsText(
            connection.extensionFolder, systemFont(12), [](const AppPalette& p) { return p.primaryText; },
            SettingsText::Overflow::wraps, folderRow);
        folderLayout->addWidget(m_folder, 1);
        m_copyButton =
            missingPermissionButton(appUIText(QStringLiteral("Copy")), [folder = connection.extensionFolder] {
                QGuiApplication::clipboard()->setText(folder);
            });
        folderLayout->addWidget(m_copyButton, 0, Qt::AlignVCenter);
        card->contentLayout()->addWidget(folderRow);
    }
    layout->addWidget(card);
}

BrowserAutomationCard::Look BrowserAutomationCard::lookOf(const State& state) {
    switch (state.connection.state) {
    case BrowserConnection::State::extensionMissing:
        return Look::missing;
    case BrowserConnection::State::extensionOff:
        return Look::off;
    case BrowserConnection::State::noBrowser:
    case BrowserConnection::State::extensionInstalled:
    case BrowserConnection::State::connected:
        break;
    }
    switch (state.status) {
    case RuleSystemPermissionStatus::allowed:
        return Look::allowed;
    case RuleSystemPermissionStatus::unsupported:
        return Look::unsupported;
    case RuleSystemPermissionStatus::notDetermined:
    case RuleSystemPermissionStatus::denied:
    case RuleSystemPermissionStatus::checking:
        break;
    }
    return Look::missing;
}

QString BrowserAutomationCard::statusSymbol() const {
    switch (m_look) {
    case Look::allowed:
        return QStringLiteral("checkmark.circle.fill");
    case Look::missing:
    case Look::off:
        break;
    case Look::unsupported:
        return QStringLiteral("slash.circle");
    }
    return QStringLiteral("xmark.circle.fill");
}

PermissionsSettingsPage::PermissionsSettingsPage(
    RuleSystemPermissionCache& cache, NotificationHub& hub,
    std::function<void(AppPermissionState::Kind)> openPermissionSettings, BrowserBridge* browsers,
    std::function<void()> addBrowserExtension, QWidget* parent)
    : QWidget(parent)
    , m_cache(cache)
    , m_openPermissionSettings(std::move(openPermissionSettings))
    , m_browsers(browsers)
    , m_addBrowserExtension(std::move(addBrowserExtension)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SettingsText(
        appUIText(QStringLiteral("Permissions")), systemFont(20, QFont::DemiBold),
        [](const AppPalette& p) { return p.primaryText; }, SettingsText::Overflow::elides, this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 32, 0, 0);
    body->setSpacing(20);
    auto* intro = new QVBoxLayout;
    intro->setSpacing(4);
    for (const QString& line :
         {QStringLiteral("Manage the access available to your Rules."),
          QStringLiteral("All automations run locally, and any accessed data stays private.")}) {
        intro->addWidget(new SettingsText(
            appUIText(line), systemFont(13), [](const AppPalette& p) { return p.secondaryText; },
            SettingsText::Overflow::wraps, this));
    }
    body->addLayout(intro);

    m_cardColumn = new QWidget(this);
    auto* cards = new QVBoxLayout(m_cardColumn);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(20);
    body->addWidget(m_cardColumn);

    auto* note = new SettingsText(
        appUIText(QStringLiteral("Missing access only affects Rules that require it.")), systemFont(12),
        [](const AppPalette& p) { return withOpacity(p.secondaryText, 0.62); }, SettingsText::Overflow::wraps,
        this);
    note->setAlignment(Qt::AlignHCenter);
    body->addWidget(note);
    column->addLayout(body);

    auto* additionalSymbol = new StatusSymbol(QStringLiteral("ellipsis.circle.fill"), kGranted);
    m_additional = cardHolding(new SettingsDetailRow(
        QStringLiteral("Additional Access"),
        // Shortcuts have no counterpart here (their components show as unsupported), so
        // there is no access to them to name.
        appUIText(QStringLiteral("Includes access to individual apps, Bluetooth, and Notifications.")),
        QStringLiteral("puzzlepiece.extension"), additionalSymbol));

    m_permissions = AppPermissionState::currentStates(m_cache);
    m_browserState = currentBrowserState();
    buildCards();
    // A browser installed, or an extension added, since the last reading shows once it is in.
    if (m_browsers) {
        m_browsers->refreshInstallation();
    }

    hub.observe(AppNotificationNames::systemPermissionStatusDidChange, this,
                [this](const QVariantMap&) { refresh(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            if (m_browsers) {
                m_browsers->refreshInstallation();
            }
            refresh();
        }
    });
}

BrowserAutomationCard::State PermissionsSettingsPage::currentBrowserState() {
    BrowserAutomationCard::State state;
    state.status =
        m_cache.current({RuleSystemPermissionRequirement::automationGoogleChrome}).constFirst().status;
    if (m_browsers) {
        state.connection = m_browsers->connection(BrowserKind::chrome);
    }
    return state;
}

void PermissionsSettingsPage::refresh() {
    const QList<AppPermissionState> states = AppPermissionState::currentStates(m_cache);
    const BrowserAutomationCard::State browserState = currentBrowserState();
    if (states == m_permissions && browserState == m_browserState) {
        return;
    }
    m_permissions = states;
    m_browserState = browserState;
    buildCards();
}

void PermissionsSettingsPage::buildCards() {
    auto* cards = static_cast<QVBoxLayout*>(m_cardColumn->layout());
    cards->removeWidget(m_additional);
    // A card may be inside its own button's click.
    for (PermissionStatusCard* card : std::as_const(m_cards)) {
        cards->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    if (m_browserCard) {
        cards->removeWidget(m_browserCard);
        m_browserCard->hide();
        m_browserCard->deleteLater();
        m_browserCard = nullptr;
    }
    for (const AppPermissionState& permission : std::as_const(m_permissions)) {
        auto* card = new PermissionStatusCard(
            permission,
            [this, kind = permission.kind] {
                if (m_openPermissionSettings) {
                    m_openPermissionSettings(kind);
                }
            },
            m_cardColumn);
        cards->addWidget(card);
        m_cards.append(card);
    }
    m_browserCard = new BrowserAutomationCard(
        m_browserState,
        [this] {
            if (m_addBrowserExtension) {
                m_addBrowserExtension();
            }
        },
        m_cardColumn);
    cards->addWidget(m_browserCard);
    m_additional->setParent(m_cardColumn);
    cards->addWidget(m_additional);
}

} // namespace mivo
