#include "ui/controls/rule_region_editors.h"

#include "ui/controls/rule_inline_line_field.h"
#include "ui/controls/rule_variable_hints.h"
#include "ui/controls/text/rule_text_undo_grouping.h"
#include "widgets/controls/native_menu_button.h"
#include "widgets/controls/text_field.h"
#include "widgets/environment/ui_environment.h"

#include <QHBoxLayout>
#include <QUuid>

namespace mivo {

QString ruleRegionFixedUnitText(RuleRegionFixedUnit unit) {
    return unit == RuleRegionFixedUnit::pixels ? QStringLiteral("px") : QStringLiteral("pt");
}

RuleRegionNumberContent::RuleRegionNumberContent(const QString& placeholder,
                                                 RuleRegionNumberFieldModel::Read read,
                                                 RuleRegionNumberFieldModel::Write write, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(read), std::move(write))
    , m_field(new RuleInlineLineField(41, 180, Qt::AlignRight, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    m_field->setPlaceholderText(placeholder);
    m_field->showText(m_model.editingText());
    showRefusal();
    m_dismissMonitor = new FocusDismissMonitor(*m_field, [this] { m_field->clearFocus(); });
    // Typing goes through the environment's undo grouping under this field's own key, so that a
    // run of typing is one undo step.
    connect(m_field, &QLineEdit::textEdited, this,
            [this, key = QUuid::createUuid().toString(QUuid::WithoutBraces)](const QString& text) {
                UiEnvironment::of(this).value<RuleTextUndoGroupingKey>().run(key,
                                                                             [&] { m_model.editText(text); });
                showRefusal();
            });
    m_field->setSubmit([this] {
        m_model.submit();
        m_field->showText(m_model.editingText());
        showRefusal();
    });
    connect(m_field, &RuleInlineLineField::focusChanged, this, [this](bool focused) {
        m_model.setFocused(focused);
        m_dismissMonitor->setActive(focused);
    });
}

RuleRegionNumberContent::~RuleRegionNumberContent() { delete m_dismissMonitor; }

void RuleRegionNumberContent::storedValueChanged() {
    m_model.storedValueChanged();
    if (m_field->text() != m_model.editingText()) {
        m_field->showText(m_model.editingText());
    }
    showRefusal();
}

bool RuleRegionNumberContent::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        showRefusal();
    }
    return QWidget::event(event);
}

void RuleRegionNumberContent::showRefusal() {
    const bool refused = m_model.isRefused();
    const AppPalette palette = appPaletteOf(this);
    m_field->setTextColor(refused ? palette.dangerForeground : palette.activeForeground);
    const QString tip = refused ? RuleRegionNumberFieldModel::refusalText() : QString();
    m_field->setToolTip(tip);
    m_field->setAccessibleDescription(tip);
}

RuleInlineRegionEditor::RuleInlineRegionEditor(Clock& clock, RuleRegionFixedUnit unit, QWidget* parent)
    : RuleInlineControlShell(true, RuleInlineControlMetrics::height, parent)
    , m_clock(clock)
    , m_unit(unit) {
    contentLayout()->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QList<FloatingContextMenuItem> RuleInlineRegionEditor::menuItems() const { return m_items; }

QStringList RuleInlineRegionEditor::fieldLabelTexts() const { return m_labelTexts; }

void RuleInlineRegionEditor::refreshRow(bool shapeChanged) {
    if (shapeChanged || !m_menu) {
        rebuild();
        return;
    }
    for (RuleRegionNumberContent* field : m_fields) {
        field->storedValueChanged();
    }
    m_items = currentMenuItems();
    m_menu->setItems(m_items);
}

RuleRegionNumberContent* RuleInlineRegionEditor::addNumberField(const QString& placeholder,
                                                                RuleRegionNumberFieldModel::Read read,
                                                                RuleRegionNumberFieldModel::Write write) {
    auto* field = new RuleRegionNumberContent(placeholder, std::move(read), std::move(write), this);
    contentLayout()->addWidget(field);
    m_rowWidgets.append(field);
    m_fields.append(field);
    return field;
}

void RuleInlineRegionEditor::addFieldLabel(const QString& text) {
    auto* label = new RuleInlineTextLabel(this);
    label->setText(text);
    label->setColor(appPaletteOf(this).secondaryText);
    contentLayout()->addWidget(label);
    m_rowWidgets.append(label);
    m_labelTexts.append(text);
}

void RuleInlineRegionEditor::addSpacing(int points) { contentLayout()->addSpacing(points); }

void RuleInlineRegionEditor::rebuild() {
    for (QWidget* widget : std::as_const(m_rowWidgets)) {
        widget->deleteLater();
        widget->hide();
    }
    m_rowWidgets.clear();
    m_fields.clear();
    m_labelTexts.clear();
    while (QLayoutItem* item = contentLayout()->takeAt(0)) {
        delete item;
    }
    buildFields();

    const AppPalette palette = appPaletteOf(this);
    bool unsupported = false;
    QString help;
    const std::optional<QString> mode = modeLabel(unsupported, help);
    m_modeText = mode.value_or(QString());
    auto* label = new QWidget(this);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (unsupported) {
        row->addWidget(new RuleVariableHint(m_clock, RuleVariableHintKind::unavailable, help, 12.5, label));
        row->addSpacing(5);
    }
    if (mode) {
        auto* text = new RuleInlineTextLabel(label);
        text->setText(*mode);
        text->setColor(unsupported ? withOpacity(palette.secondaryText, 0.7) : palette.activeForeground);
        row->addWidget(text);
        row->addSpacing(RuleInlineControlMetrics::trailingPadding);
    }
    row->addWidget(new RuleInlineDropdownAccessory(false, label));
    m_items = currentMenuItems();
    m_menu = makeRuleInlineMenuButton(m_items, NativeMenuPresentationAnchor::controlLeading, label, this);
    contentLayout()->addWidget(m_menu);
    m_rowWidgets.append(m_menu);
}

namespace {

/// The parts both editors share, on either configuration type.
template <typename Configuration> bool sameShape(const Configuration& a, const Configuration& b) {
    return a.mode == b.mode && a.unsupportedModeRawValue == b.unsupportedModeRawValue;
}

/// A number field on one measure of `editor`'s configuration; typing stores the whole
/// configuration with that measure replaced.
template <typename Editor, typename Configuration>
RuleRegionNumberFieldModel::Write measureWriter(Editor* editor,
                                                std::optional<double> Configuration::*measure) {
    return [editor, measure](std::optional<double> value) {
        Configuration changed = editor->configuration();
        changed.*measure = value;
        editor->store(changed);
    };
}

/// The two mode entries; the current one is checked unless the stored mode is unknown.
template <typename Editor, typename Mode>
QList<FloatingContextMenuItem> modeItems(Editor* editor,
                                         std::initializer_list<std::pair<const char*, Mode>> modes) {
    const auto& configuration = editor->configuration();
    QList<FloatingContextMenuItem> items;
    for (const auto& [title, mode] : modes) {
        items.append(ruleInlinePickerMenuItem(
            QString::fromUtf8(title), !configuration.unsupportedModeRawValue && configuration.mode == mode,
            [editor, mode = mode] { editor->chooseMode(mode); }));
    }
    return items;
}

/// A mode picked from the menu: the numbers stay, an unknown stored mode goes.
template <typename Editor, typename Mode> void applyMode(Editor* editor, Mode mode) {
    auto chosen = editor->configuration();
    chosen.mode = mode;
    chosen.unsupportedModeRawValue.reset();
    editor->setConfiguration(chosen);
    emit editor->configurationEdited(chosen);
}

} // namespace

RuleInlineRegionPositionEditor::RuleInlineRegionPositionEditor(Clock& clock, RuleRegionFixedUnit unit,
                                                               QWidget* parent)
    : RuleInlineRegionEditor(clock, unit, parent) {
    refreshRow(true);
}

void RuleInlineRegionPositionEditor::setConfiguration(const RuleRegionPositionConfiguration& configuration) {
    if (configuration == m_configuration) {
        return;
    }
    const bool shapeChanged = !sameShape(configuration, m_configuration);
    m_configuration = configuration;
    refreshRow(shapeChanged);
}

void RuleInlineRegionPositionEditor::chooseMode(RuleRegionPositionMode mode) { applyMode(this, mode); }

void RuleInlineRegionPositionEditor::store(const RuleRegionPositionConfiguration& configuration) {
    m_configuration = configuration;
    emit configurationEdited(configuration);
}

void RuleInlineRegionPositionEditor::buildFields() {
    if (m_configuration.unsupportedModeRawValue ||
        m_configuration.mode != RuleRegionPositionMode::coordinates) {
        return;
    }
    const QString unit = ruleRegionFixedUnitText(m_unit);
    addNumberField(
        QStringLiteral("X"), [this] { return m_configuration.x; },
        measureWriter(this, &RuleRegionPositionConfiguration::x));
    addSpacing(5);
    addFieldLabel(unit);
    addFieldLabel(QStringLiteral(","));
    addSpacing(5);
    addNumberField(
        QStringLiteral("Y"), [this] { return m_configuration.y; },
        measureWriter(this, &RuleRegionPositionConfiguration::y));
    addSpacing(5);
    addFieldLabel(unit);
    addSpacing(RuleInlineControlMetrics::trailingPadding);
}

QList<FloatingContextMenuItem> RuleInlineRegionPositionEditor::currentMenuItems() {
    return modeItems(this, {std::pair{"Center", RuleRegionPositionMode::center},
                            std::pair{"Coordinates", RuleRegionPositionMode::coordinates}});
}

std::optional<QString> RuleInlineRegionPositionEditor::modeLabel(bool& unsupported, QString& help) const {
    if (m_configuration.unsupportedModeRawValue) {
        unsupported = true;
        help = QStringLiteral("This position mode is unsupported. Choose another option.");
        return QStringLiteral("Unsupported");
    }
    if (m_configuration.mode == RuleRegionPositionMode::center) {
        return QStringLiteral("Center");
    }
    return std::nullopt;
}

RuleInlineRegionSizeEditor::RuleInlineRegionSizeEditor(Clock& clock, RuleRegionFixedUnit unit,
                                                       QWidget* parent)
    : RuleInlineRegionEditor(clock, unit, parent) {
    refreshRow(true);
}

void RuleInlineRegionSizeEditor::setConfiguration(const RuleRegionSizeConfiguration& configuration) {
    if (configuration == m_configuration) {
        return;
    }
    const bool shapeChanged = !sameShape(configuration, m_configuration);
    m_configuration = configuration;
    refreshRow(shapeChanged);
}

void RuleInlineRegionSizeEditor::chooseMode(RuleRegionSizeMode mode) { applyMode(this, mode); }

void RuleInlineRegionSizeEditor::store(const RuleRegionSizeConfiguration& configuration) {
    m_configuration = configuration;
    emit configurationEdited(configuration);
}

void RuleInlineRegionSizeEditor::buildFields() {
    if (m_configuration.unsupportedModeRawValue) {
        return;
    }
    const QString unit = m_configuration.mode == RuleRegionSizeMode::percentage
                             ? QStringLiteral("%")
                             : ruleRegionFixedUnitText(m_unit);
    addNumberField(
        QStringLiteral("Width"), [this] { return m_configuration.width; },
        measureWriter(this, &RuleRegionSizeConfiguration::width));
    addSpacing(5);
    addFieldLabel(unit);
    addSpacing(5);
    addFieldLabel(QStringLiteral("\u00d7"));
    addSpacing(5);
    addNumberField(
        QStringLiteral("Height"), [this] { return m_configuration.height; },
        measureWriter(this, &RuleRegionSizeConfiguration::height));
    addSpacing(5);
    addFieldLabel(unit);
    addSpacing(RuleInlineControlMetrics::trailingPadding);
}

QList<FloatingContextMenuItem> RuleInlineRegionSizeEditor::currentMenuItems() {
    return modeItems(this, {std::pair{"Fixed", RuleRegionSizeMode::fixed},
                            std::pair{"Percentage", RuleRegionSizeMode::percentage}});
}

std::optional<QString> RuleInlineRegionSizeEditor::modeLabel(bool& unsupported, QString& help) const {
    if (m_configuration.unsupportedModeRawValue) {
        unsupported = true;
        help = QStringLiteral("This size mode is unsupported. Choose another option.");
        return QStringLiteral("Unsupported");
    }
    return std::nullopt;
}

} // namespace mivo
