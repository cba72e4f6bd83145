#include "ui/component_picker/rule_condition_variable_card.h"

#include "model/configurations/rule_value_editor_kind.h"
#include "ui/component_picker/rule_component_picker_list.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace mivo {

namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 10;
constexpr int kTitleSpacing = 4;
constexpr int kDescriptionGap = 5;

QLabel* plainLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

} // namespace

RuleNodeEditorCardShellStyle RuleConditionVariableCard::cardStyle(const AppPalette& palette,
                                                                  bool isSelected) {
    const AppInteractiveSurfacePalette& card = palette.variableCard;
    RuleNodeEditorCardShellStyle style;
    const QColor border = card.defaultBorder.value_or(palette.border);
    const QColor hoverBorder = card.hoverBorder.value_or(border);
    const QColor hoverBackground = card.hoverBackground.value_or(palette.cardBackground);
    if (isSelected) {
        style.backgroundColor = card.selectedBackground.value_or(palette.cardBackground);
        style.overlayColor = card.selectedOverlay;
        style.hoverBackgroundColor = card.selectedBackground.value_or(hoverBackground);
        style.hoverOverlayColor = card.selectedOverlay;
        style.borderColor = card.selectedBorder.value_or(border);
        style.hoverBorderColor = card.selectedBorder.value_or(hoverBorder);
        style.shadow = card.selectedShadow;
        style.hoverShadow = card.selectedShadow;
    } else {
        style.backgroundColor = palette.cardBackground;
        style.overlayColor = Qt::transparent;
        style.hoverBackgroundColor = hoverBackground;
        style.hoverOverlayColor = card.hoverOverlay;
        style.borderColor = border;
        style.hoverBorderColor = hoverBorder;
        style.shadow = card.defaultShadow;
        style.hoverShadow = card.hoverShadow;
    }
    style.isInteractive = false;
    return style;
}

QString RuleConditionVariableCard::typeTagTitle(const RuleValueSchema& schema) {
    return localizedTitle(editorKind(schema));
}

int RuleConditionVariableCard::measuredHeight(const RuleAvailableVariable& variable, bool isSelected,
                                              int width) {
    const QMargins shadow =
        RuleNodeEditorCardShell::shadowMargins(cardStyle(AppPalette::light(), isSelected)).toMargins();
    const qreal textWidth = width - shadow.left() - shadow.right() - 2 * kHorizontalPadding;
    const qreal tagWidth =
        RuleMetadataTag(typeTagTitle(variable.schema), RuleMetadataTagStyle::variable).sizeHint().width();
    const qreal title =
        std::max<qreal>(RuleMetadataTag::compactTagHeight,
                        pickerWrappedTextHeight(variable.title, systemFont(14, QFont::DemiBold),
                                                textWidth - kTitleSpacing - tagWidth));
    const qreal description =
        pickerWrappedTextHeight(variable.description, systemFont(13, QFont::Medium), textWidth);
    return int(std::ceil(2 * kVerticalPadding + title + kDescriptionGap + description)) + shadow.top() +
           shadow.bottom();
}

RuleConditionVariableCard::RuleConditionVariableCard(Configuration configuration,
                                                     RuleSystemPermissionServices permissions,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration)) {
    UiEnvironment::onChange(*this, [this] { applyEnvironment(); });
    m_shell = new RuleNodeEditorCardShell(cardStyle(appPaletteOf(this), m_configuration.isSelected), [this] {
        if (m_configuration.action) {
            const std::function<void()> action = m_configuration.action;
            action();
        }
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_shell);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    text->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(kTitleSpacing);
    m_title = plainLabel(m_configuration.variable.title, systemFont(14, QFont::DemiBold));
    titleRow->addWidget(m_title, 1, Qt::AlignTop);
    m_tag =
        new RuleMetadataTag(typeTagTitle(m_configuration.variable.schema), RuleMetadataTagStyle::variable);
    m_tag->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleRow->addWidget(m_tag, 0, Qt::AlignTop);
    text->addLayout(titleRow);
    text->addSpacing(kDescriptionGap);
    m_description = plainLabel(m_configuration.variable.description, systemFont(13, QFont::Medium));
    text->addWidget(m_description);
    column->addLayout(text);

    if (!m_configuration.variable.requiredPermissions.isEmpty()) {
        RuleSystemPermissionRequirementView::Configuration notes;
        notes.requirements = m_configuration.variable.requiredPermissions;
        notes.actionSpacing = 4;
        notes.appliesHorizontalPadding = true;
        notes.appliesBottomPadding = true;
        notes.topPadding = -2;
        m_notes = new RuleSystemPermissionRequirementView(std::move(notes), std::move(permissions));
        column->addWidget(m_notes);
    }
    m_shell->setContent(content);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyEnvironment();
}

int RuleConditionVariableCard::heightForWidth(int width) const { return m_shell->heightForWidth(width); }

QSize RuleConditionVariableCard::sizeHint() const { return QSize(266, heightForWidth(266)); }

void RuleConditionVariableCard::applyEnvironment() {
    const AppPalette& palette = appPaletteOf(this);
    setTextColor(m_title, palette.primaryText);
    setTextColor(m_description, palette.bodyTextColor);
    m_shell->setStyle(cardStyle(palette, m_configuration.isSelected));
    if (m_notes) {
        aimPermissionNotes(*m_notes, *this, m_configuration.analyticsTargetKey,
                           m_configuration.analyticsTargetTitle);
    }
}

void RuleConditionVariableCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        applyEnvironment();
    }
    QWidget::changeEvent(event);
}

void RuleConditionVariableCard::showEvent(QShowEvent* event) {
    applyEnvironment();
    QWidget::showEvent(event);
}

} // namespace mivo
