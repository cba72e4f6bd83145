#include "ui/controls/text/rule_inline_shortcut_picker.h"

#include "platform/notification_hub.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <QHBoxLayout>
#include <QPointer>

namespace mivo {
namespace {

const QString kCheckingHelp = QStringLiteral("Shortcut availability is being checked.");
const QString kMissingHelp = QStringLiteral("The selected Shortcut is no longer available.");

/// Loads the list and hands it to the picker if it is still there.
QCoro::Task<void> loadInto(QPointer<RuleInlineShortcutPicker> picker, RuleShortcutCatalog& catalog,
                           std::function<void(RuleShortcutCatalogSnapshot)> apply) {
    RuleShortcutCatalogSnapshot snapshot = co_await catalog.load();
    if (picker) {
        apply(std::move(snapshot));
    }
}

} // namespace

RuleShortcutNameAvailability ruleShortcutNameAvailability(const QString& trimmedName,
                                                          const RuleShortcutCatalogSnapshot& snapshot) {
    switch (snapshot.state.kind) {
    case RuleShortcutCatalogSnapshot::Kind::checking:
        return RuleShortcutNameAvailability::checking;
    case RuleShortcutCatalogSnapshot::Kind::unavailable:
        return RuleShortcutNameAvailability::unavailable;
    case RuleShortcutCatalogSnapshot::Kind::available:
        break;
    }
    return snapshot.names.contains(trimmedName) ? RuleShortcutNameAvailability::available
                                                : RuleShortcutNameAvailability::missing;
}

RuleInlineShortcutPicker::RuleInlineShortcutPicker(Clock& clock, RuleShortcutCatalog& catalog,
                                                   NotificationHub& hub, QString placeholder,
                                                   ValueBinding<QString> selection, QWidget* parent)
    : QWidget(parent)
    , m_catalog(catalog)
    , m_placeholder(std::move(placeholder))
    , m_selection(std::move(selection))
    , m_snapshot(catalog.cached())
    , m_mark(new RuleVariableHint(clock, RuleVariableHintKind::availability, {}, 11))
    , m_label(new RuleInlineTextLabel) {
    auto* content = new QWidget;
    auto* inner = new QHBoxLayout(content);
    inner->setSpacing(RuleInlineControlMetrics::contentSpacing);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(m_mark);
    inner->addWidget(m_label);
    m_button = installRuleInlinePullDownMenu(*this, content);
    hub.observe(RuleShortcutCatalog::kDidChangeNotification, this,
                [this](const QVariantMap&) { setSnapshot(m_catalog.cached()); });
    refresh();
}

QString RuleInlineShortcutPicker::trimmedName() const { return m_selection.get().trimmed(); }

void RuleInlineShortcutPicker::setSnapshot(RuleShortcutCatalogSnapshot snapshot) {
    m_snapshot = std::move(snapshot);
    refresh();
}

QString RuleInlineShortcutPicker::displayText() const {
    const QString name = trimmedName();
    return name.isEmpty() ? m_placeholder : name;
}

std::optional<std::pair<RuleVariableHintKind, QString>> RuleInlineShortcutPicker::mark() const {
    const QString name = trimmedName();
    if (name.isEmpty()) {
        return std::nullopt;
    }
    switch (ruleShortcutNameAvailability(name, m_snapshot)) {
    case RuleShortcutNameAvailability::checking:
        return std::pair{RuleVariableHintKind::availability, kCheckingHelp};
    case RuleShortcutNameAvailability::unavailable:
        return std::pair{RuleVariableHintKind::availability, m_snapshot.state.message};
    case RuleShortcutNameAvailability::missing:
        return std::pair{RuleVariableHintKind::unavailable, kMissingHelp};
    case RuleShortcutNameAvailability::available:
        break;
    }
    return std::nullopt;
}

QString RuleInlineShortcutPicker::helpText() const {
    const QString name = trimmedName();
    if (name.isEmpty()) {
        return m_placeholder;
    }
    const auto shown = mark();
    return shown ? name + QLatin1Char('\n') + shown->second : name;
}

QList<FloatingContextMenuItem> RuleInlineShortcutPicker::menuItems() const {
    switch (m_snapshot.state.kind) {
    case RuleShortcutCatalogSnapshot::Kind::checking:
        return {ruleInlineDisabledMenuItem(appUIText(QStringLiteral("Checking Shortcuts…")))};
    case RuleShortcutCatalogSnapshot::Kind::unavailable:
        return {ruleInlineDisabledMenuItem(appUIText(QStringLiteral("Shortcuts Unavailable")))};
    case RuleShortcutCatalogSnapshot::Kind::available:
        break;
    }
    if (m_snapshot.names.isEmpty()) {
        return {ruleInlineDisabledMenuItem(appUIText(QStringLiteral("No Shortcuts Available")))};
    }
    QList<FloatingContextMenuItem> items;
    const QString stored = m_selection.get();
    auto* self = const_cast<RuleInlineShortcutPicker*>(this);
    for (const QString& name : m_snapshot.names) {
        items.append(ruleInlinePickerMenuItem(name, name == stored, [self, name] {
            self->m_selection.set(name);
            QMetaObject::invokeMethod(self, &RuleInlineShortcutPicker::refresh, Qt::QueuedConnection);
        }));
    }
    return items;
}

void RuleInlineShortcutPicker::refresh() {
    const AppPalette palette = appPaletteOf(this);
    const QString name = trimmedName();
    m_label->setText(displayText());
    if (name.isEmpty()) {
        m_label->setColor(palette.inlineControl.inactiveForeground);
    } else if (ruleShortcutNameAvailability(name, m_snapshot) == RuleShortcutNameAvailability::missing) {
        m_label->setColor(withOpacity(palette.secondaryText, 0.7));
    } else {
        m_label->setColor(palette.activeForeground);
    }
    const auto shown = mark();
    m_mark->setVisible(shown.has_value());
    if (shown) {
        m_mark->setHint(shown->first, shown->second);
    }
    setToolTip(helpText());
    m_button->setItems(menuItems());
}

void RuleInlineShortcutPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadInto(this, m_catalog,
             [this](RuleShortcutCatalogSnapshot snapshot) { setSnapshot(std::move(snapshot)); });
}

bool RuleInlineShortcutPicker::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        refresh();
    }
    return QWidget::event(event);
}

} // namespace mivo
