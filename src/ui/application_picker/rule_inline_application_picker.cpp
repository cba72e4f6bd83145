#include "ui/application_picker/rule_inline_application_picker.h"

#include "engine/common_variables/application_window_snapshot.h"
#include "model/definitions/parameter_requirements.h"
#include "shared/analytics_tracker.h"
#include "shared/localization.h"
#include "ui/application_picker/rule_application_picker_popover.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/rule_node_editor_popover.h"
#include "ui/controls/rule_variable_hints.h"
#include "widgets/controls/rule_application_icon.h"
#include "widgets/environment/ui_environment.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace mivo {

bool isApplicationSelectionUnavailable(RuleApplicationPickerMode mode,
                                       const std::optional<RuleApplicationReference>& selection,
                                       const Workspace& workspace) {
    if (mode == RuleApplicationPickerMode::application || !selection) {
        return false;
    }
    if (selection->bundleIdentifier == openURLDefaultApplicationBundleIdentifier()) {
        return false;
    }
    if (const auto path = trimmedNonEmptyText(selection->path)) {
        return !QFileInfo::exists(*path);
    }
    if (const auto identifier = trimmedNonEmptyText(selection->bundleIdentifier)) {
        return !workspace.applicationPath(*identifier);
    }
    return selection->isSpecified();
}

std::optional<RuleInstalledApplication>
resolvedApplicationSelection(const std::optional<RuleApplicationReference>& selection,
                             const QList<RuleInstalledApplication>& applications,
                             const Workspace& workspace) {
    if (!selection) {
        return std::nullopt;
    }
    for (const RuleInstalledApplication& application : applications) {
        if (application.matches(selection)) {
            return application;
        }
    }
    if (auto fromPath = RuleInstalledApplication::fromReference(*selection)) {
        return fromPath;
    }
    const auto identifier = trimmedNonEmptyText(selection->bundleIdentifier);
    if (!identifier) {
        return std::nullopt;
    }
    const std::optional<QString> path = workspace.applicationPath(*identifier);
    if (!path) {
        return std::nullopt;
    }
    return RuleInstalledApplication{
        trimmedNonEmptyText(selection->name).value_or(QFileInfo(*path).completeBaseName()), identifier,
        *path};
}

RuleInlineApplicationPicker::RuleInlineApplicationPicker(Services services, Configuration configuration,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_configuration(std::move(configuration))
    , m_catalog(new RuleApplicationCatalog(services.discovery, this)) {
    UiEnvironment::onChange(*this, [this] { refreshLabel(); });
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QHBoxLayout* row = outer;
    if (!m_configuration.embedsInParentControl) {
        m_shell = new RuleInlineControlShell(m_configuration.showsChevron || bool(m_configuration.remove));
        m_shell->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        outer->addWidget(m_shell);
        row = m_shell->contentLayout();
    }
    auto* label = new QWidget;
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, m_configuration.showsChevron ? 7 : 0, 0);
    labelRow->setSpacing(5);
    m_hint = new RuleVariableHint(
        m_services.clock, RuleVariableHintKind::unavailable,
        localizedAppString(QStringLiteral("value.selected-application-unavailable"),
                           QStringLiteral("The selected application is no longer available. "
                                          "Choose another application or use Default "
                                          "Application."),
                           AppStringTable::RuleCopy),
        11);
    labelRow->addWidget(m_hint);
    m_icon = new RuleApplicationIcon(m_services.icons, std::nullopt, 15, 3.5);
    labelRow->addWidget(m_icon);
    m_title = new QLabel;
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(ruleInlineControlFont());
    labelRow->addWidget(m_title);
    row->addWidget(label);
    if (m_configuration.showsChevron) {
        m_chevron = new RuleInlineDropdownAccessory(false);
        m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_chevron);
    }
    if (m_configuration.remove) {
        row->addWidget(new RuleInlineAccessoryButton(
            QStringLiteral("xmark"),
            localizedAppString(QStringLiteral("value.remove-content"), QStringLiteral("Remove content"),
                               AppStringTable::RuleCopy),
            [this] { removeContent(); }));
    }
    connect(m_catalog, &RuleApplicationCatalog::changed, this, [this] {
        if (m_content) {
            m_content->model().setApplications(m_catalog->applications(), m_catalog->isLoading());
        }
        refreshLabel();
    });
    m_wasPresented = isPresented();
    refreshLabel();
}

RuleInlineApplicationPicker::~RuleInlineApplicationPicker() {
    if (m_popover) {
        delete m_popover;
    }
}

bool RuleInlineApplicationPicker::isPresented() const {
    return m_configuration.pickerParameterID &&
           m_configuration.pickerParameterID() == m_configuration.pickerID;
}

bool RuleInlineApplicationPicker::isSelectionUnavailable() const {
    return isApplicationSelectionUnavailable(
        m_configuration.mode, m_configuration.selection ? m_configuration.selection() : std::nullopt,
        m_services.workspace);
}

QColor RuleInlineApplicationPicker::labelColor() const {
    const AppPalette palette = appPaletteOf(this);
    if (isSelectionUnavailable()) {
        return withOpacity(palette.secondaryText, 0.7);
    }
    if (isPresented()) {
        return palette.activeForeground;
    }
    const bool hasSelection = m_configuration.selection && m_configuration.selection();
    return hasSelection ? palette.activeForeground : palette.inlineControl.inactiveForeground;
}

void RuleInlineApplicationPicker::setSelectionTitle(const QString& title) {
    m_configuration.selectionTitle = title;
    refreshLabel();
}

void RuleInlineApplicationPicker::refreshLabel() {
    const std::optional<RuleApplicationReference> selection =
        m_configuration.selection ? m_configuration.selection() : std::nullopt;
    m_hint->setVisible(isSelectionUnavailable());
    const bool showsIcon = selection && selection->isSpecified();
    m_icon->setVisible(showsIcon);
    if (showsIcon) {
        const auto resolved =
            resolvedApplicationSelection(selection, m_catalog->applications(), m_services.workspace);
        const std::optional<QString> path = resolved ? std::optional<QString>(resolved->path) : std::nullopt;
        if (m_icon->path() != path) {
            m_icon->setPath(path);
        }
    }
    m_title->setText(m_configuration.selectionTitle);
    QPalette colors = m_title->palette();
    colors.setColor(QPalette::WindowText, labelColor());
    m_title->setPalette(colors);
    if (m_shell) {
        m_shell->setActive(isPresented());
        m_shell->setHovering(m_hovering);
    }
    if (m_chevron) {
        m_chevron->setExpanded(isPresented());
    }
}

void RuleInlineApplicationPicker::ensurePopover() {
    if (m_popover) {
        return;
    }
    RuleApplicationPickerPopoverModel::Inputs inputs;
    inputs.selection = m_configuration.selection;
    inputs.setSelection = [this](const std::optional<RuleApplicationReference>& value) {
        selectionWritten(value);
    };
    inputs.supplementaryAction = m_configuration.supplementaryAction;
    inputs.recents = m_configuration.recents;
    inputs.dismiss = [this] {
        if (m_configuration.setPickerParameterID) {
            m_configuration.setPickerParameterID(std::nullopt);
        }
        sync();
    };
    inputs.analyticsContext = UiEnvironment::of(this).value<ComponentEditorAnalyticsContextKey>();
    m_content = new RuleApplicationPickerPopover(m_services.clock, m_services.icons, std::move(inputs));
    m_content->model().setApplications(m_catalog->applications(), m_catalog->isLoading());
    m_popover = new RuleNodeEditorPopoverModifier(*this, Qt::TopEdge, m_content);
    connect(m_popover, &RuleNodeEditorPopoverModifier::presentedChanged, this, [this](bool presented) {
        if (!presented && isPresented() && m_configuration.setPickerParameterID) {
            // Closing this popover never clears another control's identifier.
            m_configuration.setPickerParameterID(std::nullopt);
        }
        sync();
    });
}

void RuleInlineApplicationPicker::selectionWritten(const std::optional<RuleApplicationReference>& selection) {
    const std::optional<RuleApplicationReference> old =
        m_configuration.selection ? m_configuration.selection() : std::nullopt;
    if (m_configuration.setSelection) {
        m_configuration.setSelection(selection);
    }
    if (old != selection) {
        if (const auto context = UiEnvironment::of(this).value<ComponentEditorAnalyticsContextKey>()) {
            context->trackParameterChange(QStringLiteral("app_picker"), QStringLiteral("select"));
        }
    }
    refreshLabel();
}

void RuleInlineApplicationPicker::sync() {
    const bool presented = isPresented();
    if (presented != m_wasPresented) {
        m_wasPresented = presented;
        presentationChanged(presented);
    }
    refreshLabel();
}

void RuleInlineApplicationPicker::presentationChanged(bool presented) {
    if (const auto context = UiEnvironment::of(this).value<ComponentEditorAnalyticsContextKey>()) {
        if (presented) {
            context->track(AnalyticsEvent::componentEditorOpenParameterControl);
        } else {
            context->track(AnalyticsEvent::componentEditorCloseParameterControl,
                           {{QStringLiteral("close_reason"), QStringLiteral("dismiss_or_selection")}});
        }
    }
    m_loadTimer.stop();
    if (presented) {
        ensurePopover();
        m_content->model().setAnalyticsContext(
            UiEnvironment::of(this).value<ComponentEditorAnalyticsContextKey>());
        m_popover->setPresented(true);
        m_loadTimer = m_services.clock.startTimer(loadDelay, [this] {
            if (isPresented()) {
                m_catalog->loadIfNeeded();
            }
        });
    } else if (m_popover && m_popover->isPresented()) {
        m_popover->setPresented(false);
    }
}

void RuleInlineApplicationPicker::toggle() {
    if (!m_configuration.setPickerParameterID) {
        return;
    }
    m_configuration.setPickerParameterID(isPresented() ? std::nullopt
                                                       : std::optional<QString>(m_configuration.pickerID));
    sync();
}

void RuleInlineApplicationPicker::removeContent() {
    if (m_configuration.setPickerParameterID) {
        m_configuration.setPickerParameterID(std::nullopt);
    }
    sync();
    if (const auto remove = m_configuration.remove) {
        remove();
    }
}

void RuleInlineApplicationPicker::enterEvent(QEnterEvent*) {
    m_hovering = true;
    refreshLabel();
}

void RuleInlineApplicationPicker::leaveEvent(QEvent*) {
    m_hovering = false;
    refreshLabel();
}

void RuleInlineApplicationPicker::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->setAccepted(m_pressed);
}

void RuleInlineApplicationPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_pressed = false;
        toggle();
        return;
    }
    m_pressed = false;
}

} // namespace mivo
