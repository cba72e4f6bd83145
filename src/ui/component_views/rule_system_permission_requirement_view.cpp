#include "ui/component_views/rule_system_permission_requirement_view.h"

#include "platform/notification_hub.h"
#include "shared/analytics_tracker.h"
#include "shared/app_notification_names.h"
#include "shared/rule_system_permission_cache.h"
#include "ui/component_views/rule_system_permission_message_view.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/ui_environment.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace mivo {

namespace {

/// The 1-point rule above the note: `border` at 0.82.
class PermissionNoteDivider final : public QWidget {
public:
    explicit PermissionNoteDivider(QWidget* parent = nullptr)
        : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(appPaletteOf(this).border, 0.82));
    }
};

} // namespace

QString permissionAnalyticsKey(RuleSystemPermissionRequirement requirement) {
    switch (requirement) {
    case RuleSystemPermissionRequirement::accessibility:
        return QStringLiteral("accessibility");
    case RuleSystemPermissionRequirement::bluetooth:
        return QStringLiteral("bluetooth");
    case RuleSystemPermissionRequirement::launchAtLogin:
        return QStringLiteral("launch_at_login");
    case RuleSystemPermissionRequirement::notifications:
        return QStringLiteral("notifications");
    case RuleSystemPermissionRequirement::screenRecording:
        return QStringLiteral("screen_recording");
    case RuleSystemPermissionRequirement::automationSystemEvents:
        return QStringLiteral("automation_system_events");
    case RuleSystemPermissionRequirement::automationGoogleChrome:
        return QStringLiteral("automation_google_chrome");
    case RuleSystemPermissionRequirement::automationSafari:
        return QStringLiteral("automation_safari");
    case RuleSystemPermissionRequirement::translationShortcut:
        break;
    }
    return QStringLiteral("translation_shortcut");
}

QString permissionActionKey(const RuleSystemPermissionState& state) {
    if (state.requirement == RuleSystemPermissionRequirement::translationShortcut) {
        return QStringLiteral("install");
    }
    return state.status == RuleSystemPermissionStatus::notDetermined ? QStringLiteral("request")
                                                                     : QStringLiteral("open_system_settings");
}

RuleSystemPermissionActionReporting
permissionActionReporting(AnalyticsTracker& tracker, std::optional<TelemetryProperties> pickerProperties,
                          std::optional<TelemetryProperties> editorProperties) {
    const auto sender = [&tracker](AnalyticsEvent event, TelemetryProperties base) {
        return [&tracker, event, base](const TelemetryProperties& extra) {
            TelemetryProperties merged = base;
            merged.insert(extra);
            tracker.track(event, merged);
        };
    };
    RuleSystemPermissionActionReporting reporting;
    if (pickerProperties) {
        reporting.picker = sender(AnalyticsEvent::componentPickerClickPermissionAction, *pickerProperties);
    }
    if (editorProperties) {
        reporting.editor = sender(AnalyticsEvent::componentEditorClickPermissionAction, *editorProperties);
    }
    return reporting;
}

RuleSystemPermissionStateReader unsatisfiedPermissionStateReader(RuleSystemPermissionCache& cache) {
    QPointer<RuleSystemPermissionCache> guarded(&cache);
    return [guarded](QList<RuleSystemPermissionRequirement> requirements,
                     std::function<void(QList<RuleSystemPermissionState>)> done) {
        if (!guarded) {
            return;
        }
        auto* watcher = new QFutureWatcher<QList<RuleSystemPermissionState>>(guarded);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
            done(watcher->result());
            watcher->deleteLater();
        });
        RuleSystemPermissionCache* cache = guarded;
        // The cache's readers take its lock and may be called from any thread.
        watcher->setFuture(
            QtConcurrent::run([cache, requirements] { return cache->unsatisfied(requirements); }));
    };
}

RuleSystemPermissionRequirementStates::RuleSystemPermissionRequirementStates(
    QList<RuleSystemPermissionRequirement> requirements, RuleSystemPermissionStateReader reader,
    QObject* parent)
    : QObject(parent)
    , m_request{std::move(requirements), 0}
    , m_reader(std::move(reader)) {}

void RuleSystemPermissionRequirementStates::setRequirements(
    QList<RuleSystemPermissionRequirement> requirements) {
    if (requirements != m_request.requirements) {
        m_request.requirements = std::move(requirements);
        refresh();
    }
}

void RuleSystemPermissionRequirementStates::refresh() {
    *m_latest = m_request;
    if (m_request.requirements.isEmpty() || !m_reader) {
        return;
    }
    const RefreshRequest request = m_request;
    QPointer<RuleSystemPermissionRequirementStates> self(this);
    std::weak_ptr<RefreshRequest> latest = m_latest;
    m_reader(request.requirements, [self, latest, request](QList<RuleSystemPermissionState> states) {
        // A reading that a newer request superseded is dropped.
        const std::shared_ptr<RefreshRequest> newest = latest.lock();
        if (!self || !newest || !(*newest == request)) {
            return;
        }
        if (self->m_states != states) {
            self->m_states = std::move(states);
            emit self->permissionStatesChanged();
        }
    });
}

void RuleSystemPermissionRequirementStates::bumpRefreshToken() {
    ++m_request.token;
    refresh();
}

RuleSystemPermissionRequirementView::RuleSystemPermissionRequirementView(
    Configuration configuration, RuleSystemPermissionServices services,
    RuleSystemPermissionActionReporting reporting, QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration))
    , m_services(std::move(services))
    , m_reporting(std::move(reporting))
    , m_states(
          new RuleSystemPermissionRequirementStates(m_configuration.requirements, m_services.read, this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto* column = new QVBoxLayout(m_body);
    const int sides = m_configuration.appliesHorizontalPadding ? 12 : 0;
    // A negative layout margin would mean the style's default: a note never reaches upwards.
    column->setContentsMargins(sides, std::max(0, int(m_configuration.topPadding)), sides,
                               m_configuration.appliesBottomPadding ? 8 : 0);
    column->setSpacing(8);
    column->addWidget(new PermissionNoteDivider);
    auto* messageColumn = new QVBoxLayout;
    messageColumn->setContentsMargins(0, 0, 0, 0);
    messageColumn->setSpacing(int(m_configuration.actionSpacing));
    m_message = new RuleSystemPermissionMessageView({});
    messageColumn->addWidget(m_message);
    m_buttonRow = new QWidget;
    auto* buttonRow = new QHBoxLayout(m_buttonRow);
    buttonRow->setContentsMargins(8, 0, 0, 0);
    buttonRow->addStretch(1);
    messageColumn->addWidget(m_buttonRow);
    column->addLayout(messageColumn);
    m_body->hide();

    connect(m_states, &RuleSystemPermissionRequirementStates::permissionStatesChanged, this,
            &RuleSystemPermissionRequirementView::showStates);
    if (m_configuration.requirements.isEmpty()) {
        return; // nothing is read or observed
    }
    if (m_services.hub) {
        for (const QString& name : {AppNotificationNames::openAppSettingsRequested,
                                    AppNotificationNames::launchAtLoginStatusDidChange,
                                    AppNotificationNames::systemPermissionStatusDidChange}) {
            m_services.hub->observe(name, this, [this](const QVariantMap&) { m_states->bumpRefreshToken(); });
        }
    }
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
                        m_states->bumpRefreshToken();
                    }
                });
    }
    m_states->refresh();
}

void RuleSystemPermissionRequirementView::showStates() {
    const QList<RuleSystemPermissionState>& states = m_states->permissionStates();
    if (states.isEmpty()) {
        m_body->hide();
        updateGeometry();
        return;
    }
    m_message->setPermissionStates(states);
    const QString title = actionTitle(states.first());
    if (!m_button || m_button->configuration().title != title) {
        delete m_button;
        AutomationLinkButtonConfiguration link;
        link.title = title;
        link.action = [this] {
            handlePermissionAction();
        };
        link.fontSize = 12.5;
        link.fontWeight = QFont::Normal;
        m_button = new AutomationLinkButton(std::move(link));
        static_cast<QHBoxLayout*>(m_buttonRow->layout())->addWidget(m_button);
    }
    m_body->show();
    updateGeometry();
}

void RuleSystemPermissionRequirementView::handlePermissionAction() {
    const QList<RuleSystemPermissionState> states = m_states->permissionStates();
    if (states.isEmpty()) {
        return;
    }
    const RuleSystemPermissionState state = states.first();
    const QString permission = permissionAnalyticsKey(state.requirement);
    const QString action = permissionActionKey(state);
    const TelemetryProperties properties{{QStringLiteral("permission"), permission},
                                         {QStringLiteral("action"), action}};
    const UiEnvironment environment = UiEnvironment::of(this);
    const auto picker = environment.value<PickerAnalyticsContextKey>();
    const auto editor = environment.value<ComponentEditorAnalyticsContextKey>();
    if (m_reporting.picker) {
        m_reporting.picker(properties);
    } else if (m_reporting.editor) {
        m_reporting.editor(properties);
    } else if (picker) {
        picker->track(AnalyticsEvent::componentPickerClickPermissionAction, properties);
    } else if (editor) {
        editor->track(AnalyticsEvent::componentEditorClickPermissionAction, properties);
    }
    if (m_configuration.onPermissionAction) {
        m_configuration.onPermissionAction(permission, action);
    }
    if (m_services.performResolution) {
        m_services.performResolution(state.requirement);
    }
    m_states->bumpRefreshToken();
}

} // namespace mivo
