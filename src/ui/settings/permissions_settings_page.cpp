#include "ui/settings/permissions_settings_page.h"

#include "platform/notification_hub.h"
#include "shared/app_notification_names.h"
#include "shared/localization.h"
#include "ui/settings/settings_layout.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

namespace {

const QColor kGranted(52, 199, 89);
const QColor kMissing(255, 59, 48);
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

    auto* accessory = new QWidget;
    auto* accessoryRow = new QHBoxLayout(accessory);
    accessoryRow->setContentsMargins(0, 0, 0, 0);
    accessoryRow->setSpacing(0);
    if (permission.isGranted) {
        accessoryRow->addWidget(new StatusSymbol(QStringLiteral("checkmark.circle.fill"), kGranted), 0,
                                Qt::AlignVCenter);
    } else {
        accessoryRow->addWidget(new StatusSymbol(QStringLiteral("xmark.circle.fill"), kMissing), 0,
                                Qt::AlignVCenter);
        accessoryRow->addSpacing(6);
        AutomationPrimaryButtonConfiguration button;
        button.title = QStringLiteral("Open System Settings");
        button.action = std::move(openSystemSettings);
        button.geometry.height = 21;
        button.geometry.horizontalPadding = 10;
        button.geometry.verticalPadding = 0;
        button.geometry.cornerRadius = 999;
        button.fontSize = kMiniControlFontSize;
        button.fontWeight = QFont::Medium;
        button.contentSpacing = 7;
        m_button = new AutomationPrimaryButton(std::move(button));
        accessoryRow->addWidget(m_button, 0, Qt::AlignVCenter);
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

PermissionsSettingsPage::PermissionsSettingsPage(
    RuleSystemPermissionCache& cache, NotificationHub& hub,
    std::function<void(AppPermissionState::Kind)> openPermissionSettings, QWidget* parent)
    : QWidget(parent)
    , m_cache(cache)
    , m_openPermissionSettings(std::move(openPermissionSettings)) {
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
    buildCards();

    hub.observe(AppNotificationNames::systemPermissionStatusDidChange, this,
                [this](const QVariantMap&) { refresh(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            refresh();
        }
    });
}

void PermissionsSettingsPage::refresh() {
    const QList<AppPermissionState> states = AppPermissionState::currentStates(m_cache);
    if (states == m_permissions) {
        return;
    }
    m_permissions = states;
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
    m_additional->setParent(m_cardColumn);
    cards->addWidget(m_additional);
}

} // namespace mivo
