#include "ui/component_picker/rule_component_picker_list.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/action_output_variables.h"
#include "model/catalog/trigger_output_variables.h"
#include "model/definitions/component_support_texts.h"
#include "model/definitions/rule_component_support_state.h"
#include "model/presentation/rule_component_description.h"
#include "shared/localization.h"
#include "ui/component_picker/rule_node_editor_chrome.h"
#include "ui/component_views/rule_picker_group_icon.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "ui/controls/rule_component_picker_tag_flow_layout.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace mivo {

namespace {

const QString kWaitUntilKey = ActionKeys::controlWaitUntil;

AppPalette paletteOf(const QWidget* widget) { return appPaletteOf(widget); }

void setTextColor(QLabel* label, const QColor& color) {
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

QLabel* plainLabel(const QString& text, const QFont& font, bool wraps) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wraps);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

/// A symbol in a fixed square, in a colour taken from the palette; deaf to the pointer.
class SymbolView final : public QWidget {
public:
    SymbolView(QString name, qreal side, qreal symbolSize, std::function<QColor(const AppPalette&)> color)
        : m_name(std::move(name))
        , m_symbolSize(symbolSize)
        , m_color(std::move(color)) {
        setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square((width() - m_symbolSize) / 2, (height() - m_symbolSize) / 2, m_symbolSize,
                            m_symbolSize);
        paintSymbol(painter, square, m_name, m_color(paletteOf(this)));
    }

private:
    QString m_name;
    qreal m_symbolSize;
    std::function<QColor(const AppPalette&)> m_color;
};

/// The card's icon badge: the group symbol over the kind's background circle.
class IconBadge final : public QWidget {
public:
    IconBadge(QString symbol, RuleNodeKind kind)
        : m_symbol(std::move(symbol))
        , m_kind(kind) {
        setFixedSize(20, 21); // 20-point badge, 1 point above it
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = paletteOf(this);
        const RuleNodeKindStyle style = RuleNodeKindStyle::of(m_kind, palette);
        const QRectF circle(0.5, 1.5, 19, 19);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(style.background, 0.62));
        painter.drawEllipse(circle);
        paintSymbol(painter, QRectF(4.75, 5.75, 10.5, 10.5), m_symbol, palette.primaryText);
        painter.setPen(QPen(withOpacity(style.foreground, 0.1), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }

private:
    QString m_symbol;
    RuleNodeKind m_kind;
};

/// The 1-point rule over the metadata block: `border` at 0.82.
class MetadataSeparator final : public QWidget {
public:
    MetadataSeparator() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(paletteOf(this).border, 0.82));
    }
};

QString defaultKindSymbol(RuleNodeKind kind) {
    return RuleNodeKindStyle::of(kind, AppPalette::light()).symbolName;
}

} // namespace

qreal pickerWrappedTextHeight(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        height += metrics.lineSpacing();
    }
    layout.endLayout();
    return std::max(height, metrics.height());
}

void aimPermissionNotes(QWidget& notes, const QWidget& card, const std::optional<QString>& targetKey,
                        const std::optional<QString>& targetTitle) {
    std::optional<PickerAnalyticsContext> picker =
        UiEnvironment::of(&card).value<PickerAnalyticsContextKey>();
    if (picker) {
        picker->targetComponentKey = targetKey;
        picker->targetComponentTitle = targetTitle;
    }
    const UiEnvironment aimed = UiEnvironment::of(&notes).with<PickerAnalyticsContextKey>(picker);
    if (!(UiEnvironment::of(&notes) == aimed)) {
        UiEnvironment::set(notes, aimed);
    }
}

RuleMetadataTag::RuleMetadataTag(QString title, RuleMetadataTagStyle style, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_style(style) {
    setFixedHeight(int(compactTagHeight));
}

QSize RuleMetadataTag::sizeHint() const { return sizeHintFor(m_title); }

QSize RuleMetadataTag::sizeHintFor(const QString& title) {
    const qreal text = QFontMetricsF(systemFont(12)).horizontalAdvance(title);
    return QSize(int(std::ceil(text + 16)), int(compactTagHeight));
}

void RuleMetadataTag::paintEvent(QPaintEvent*) {
    // Cards repeat the same few tags; the antialiased outline and the shaped title are drawn
    // once per title, size, colours and pixel ratio, and copied from then on.
    const AppPalette& palette = appPaletteOf(this);
    const QColor fill = withOpacity(palette.cardBackground, 0.72);
    const QColor outline = withOpacity(palette.secondaryText, 0.22);
    const QColor ink = withOpacity(palette.primaryText, 0.72);
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("mivo.metadataTag:%1x%2@%3:%4,%5,%6:")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(QString::number(fill.rgba64(), 16), QString::number(outline.rgba64(), 16),
                                 QString::number(ink.rgba64(), 16)) +
                        m_title;
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap((QSizeF(size()) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter tag(&picture);
        tag.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        tag.fillPath(shape, fill);
        tag.strokePath(shape, QPen(outline, 1));
        tag.setFont(systemFont(12));
        tag.setPen(ink);
        const QRectF text = QRectF(rect()).adjusted(8, 0, -8, 0);
        tag.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetricsF(tag.font()).elidedText(m_title, Qt::ElideRight, text.width()));
        tag.end();
        QPixmapCache::insert(key, picture);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}

RuleComponentPickerMetadataTagRow::RuleComponentPickerMetadataTagRow(QString title, QStringList tags,
                                                                     RuleMetadataTagStyle style,
                                                                     QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_tags(std::move(tags)) {
    UiEnvironment::onChange(*this, [this] { applyColors(); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_label = plainLabel(m_title, systemFont(12), false);
    m_label->setFixedHeight(int(RuleMetadataTag::compactTagHeight));
    row->addWidget(m_label, 0, Qt::AlignTop);
    auto* tagBox = new QWidget;
    auto* flow = new RuleComponentPickerTagFlowLayout(5, 5, tagBox);
    for (const QString& tag : m_tags) {
        flow->addWidget(new RuleMetadataTag(tag, style));
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    tagBox->setSizePolicy(policy);
    row->addWidget(tagBox, 1);
    applyColors();
}

void RuleComponentPickerMetadataTagRow::applyColors() {
    const UiEnvironment environment = UiEnvironment::of(this);
    if (m_colorsEnvironment == environment) {
        return; // made, placed and shown in one environment: its colour is set once
    }
    m_colorsEnvironment = environment;
    setTextColor(m_label, withOpacity(appPaletteOf(this).primaryText, 0.72));
}

void RuleComponentPickerMetadataTagRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        applyColors();
    }
    QWidget::changeEvent(event);
}

void RuleComponentPickerMetadataTagRow::showEvent(QShowEvent* event) {
    applyColors();
    QWidget::showEvent(event);
}

QString RuleComponentPickerItemView::localizedTitle(const RuleComponentDefinition& definition) {
    return localizedComponentTitle(definition);
}

QString RuleComponentPickerItemView::localizedDescription(const RuleComponentDefinition& definition) {
    return localizedAppString(QStringLiteral("component.%1.description").arg(definition.key.rawValue()),
                              definition.description);
}

QStringList RuleComponentPickerItemView::parameterTags(const RuleComponentDefinition& definition) {
    if (definition.key.rawValue() == kWaitUntilKey) {
        return waitUntilParameterTitles();
    }
    QStringList tags;
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        tags.append(localizedParameterTitle(parameter));
    }
    return tags;
}

QString RuleComponentPickerItemView::parameterRowTitle(const RuleComponentDefinition& definition) {
    return definition.key.rawValue() == kWaitUntilKey ? QStringLiteral("Set up")
                                                      : QStringLiteral("Parameters");
}

QList<RuleVariableDefinition>
RuleComponentPickerItemView::outputVariables(const RuleComponentDefinition& definition) {
    switch (definition.kind) {
    case RuleComponentKind::trigger:
        return triggerOutputVariables(definition.key);
    case RuleComponentKind::action:
        return actionOutputVariables(definition.key);
    case RuleComponentKind::condition:
        break;
    }
    return {};
}

QStringList RuleComponentPickerItemView::variableTags(const RuleComponentDefinition& definition) {
    QStringList tags;
    for (const RuleVariableDefinition& variable : outputVariables(definition)) {
        tags.append(
            localizedAppString(QStringLiteral("variable.%1.title").arg(variable.key), variable.title));
    }
    return tags;
}

RuleNodeEditorCardShellStyle RuleComponentPickerItemView::cardStyle(const AppPalette& palette,
                                                                    bool isSelected, bool isInteractive) {
    const AppInteractiveSurfacePalette& card = palette.pickerCard;
    RuleNodeEditorCardShellStyle style;
    const QColor border = card.defaultBorder.value_or(palette.border);
    const QColor hoverBorder = card.hoverBorder.value_or(border);
    if (isSelected) {
        style.backgroundColor = card.selectedBackground.value_or(palette.cardBackground);
        style.overlayColor = card.selectedOverlay;
        style.hoverBackgroundColor =
            card.selectedBackground.value_or(card.hoverBackground.value_or(palette.cardBackground));
        style.hoverOverlayColor = card.selectedOverlay;
        style.borderColor = card.selectedBorder.value_or(border);
        style.hoverBorderColor = card.selectedBorder.value_or(hoverBorder);
        style.shadow = card.selectedShadow;
        style.hoverShadow = card.selectedShadow;
    } else {
        style.backgroundColor = palette.cardBackground;
        style.overlayColor = Qt::transparent;
        style.hoverBackgroundColor = card.hoverBackground.value_or(palette.cardBackground);
        style.hoverOverlayColor = card.hoverOverlay;
        style.borderColor = border;
        style.hoverBorderColor = hoverBorder;
        style.shadow = card.defaultShadow;
        style.hoverShadow = card.hoverShadow;
    }
    style.isInteractive = isInteractive;
    return style;
}

RuleComponentPickerItemView::RuleComponentPickerItemView(Configuration configuration,
                                                         RuleSystemPermissionServices permissions,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration)) {
    UiEnvironment::onChange(*this, [this] { applyColors(); });
    const RuleComponentDefinition& definition = m_configuration.definition;
    m_shell = new RuleNodeEditorCardShell(
        cardStyle(paletteOf(this), m_configuration.isSelected, m_configuration.isInteractive), nullptr);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_shell);

    auto* content = new QWidget;
    const int vertical = int(m_configuration.contentVerticalPadding);
    auto* contentRow = new QHBoxLayout(content);
    contentRow->setContentsMargins(12, vertical, 12, vertical);
    contentRow->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    contentRow->addLayout(column, 1);
    if (m_configuration.accessorySystemName) {
        contentRow->addSpacing(6);
        auto* accessory = new SymbolView(*m_configuration.accessorySystemName, 12, 11,
                                         [](const AppPalette& palette) { return palette.tertiaryText; });
        contentRow->addWidget(accessory, 0, Qt::AlignTop);
    }

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    if (m_configuration.showsIcon) {
        const QString fallback = defaultKindSymbol(m_configuration.nodeKind);
        titleRow->addWidget(
            new IconBadge(RulePickerGroupIcon::systemImageName(definition, fallback).value_or(fallback),
                          m_configuration.nodeKind),
            0, Qt::AlignTop);
    }
    m_title = plainLabel(localizedTitle(definition), systemFont(14, QFont::DemiBold), true);
    titleRow->addWidget(m_title, 1, Qt::AlignTop);
    if (showsPlus()) {
        titleRow->addSpacing(8);
        titleRow->addWidget(new SymbolView(QStringLiteral("plus"), 18, 13,
                                           [](const AppPalette& palette) {
                                               return withOpacity(palette.activeForeground, 0.8);
                                           }),
                            0, Qt::AlignTop);
    }
    column->addLayout(titleRow);
    column->addSpacing(5);
    m_description = plainLabel(localizedDescription(definition), systemFont(13, QFont::Medium), true);
    column->addWidget(m_description);

    if (m_configuration.showsDefinitionDetails) {
        const QStringList parameters = parameterTags(definition);
        const QStringList variables = variableTags(definition);
        if (!parameters.isEmpty() || !variables.isEmpty()) {
            column->addSpacing(int(m_configuration.descriptionMetadataSpacing));
            auto* block = new QVBoxLayout;
            block->setSpacing(8);
            block->addWidget(new MetadataSeparator);
            if (!parameters.isEmpty()) {
                block->addWidget(new RuleComponentPickerMetadataTagRow(
                    parameterRowTitle(definition), parameters, RuleMetadataTagStyle::parameter));
            }
            if (!variables.isEmpty()) {
                block->addWidget(new RuleComponentPickerMetadataTagRow(QStringLiteral("Variables"), variables,
                                                                       RuleMetadataTagStyle::variable));
            }
            column->addLayout(block);
        }
        RuleSystemPermissionRequirementView::Configuration notes;
        notes.requirements = definition.requiredPermissions;
        notes.actionSpacing = 4;
        notes.topPadding = m_configuration.descriptionMetadataSpacing;
        m_notes = new RuleSystemPermissionRequirementView(std::move(notes), std::move(permissions));
        column->addWidget(m_notes);
    }
    m_shell->setContent(content);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyColors();
}

bool RuleComponentPickerItemView::showsPlus() const { return showsPlus(m_configuration); }

bool RuleComponentPickerItemView::showsPlus(const Configuration& configuration) {
    return configuration.isInteractive && !configuration.isSelected && !configuration.accessorySystemName;
}

int RuleComponentPickerItemView::measuredHeight(const Configuration& configuration, int width) {
    const RuleComponentDefinition& definition = configuration.definition;
    const QMargins shadow =
        RuleNodeEditorCardShell::shadowMargins(
            cardStyle(AppPalette::light(), configuration.isSelected, configuration.isInteractive))
            .toMargins();
    qreal textWidth = width - shadow.left() - shadow.right() - 24;
    if (configuration.accessorySystemName) {
        textWidth -= 6 + 12;
    }
    qreal titleWidth = textWidth;
    qreal titleRowMinimum = 0;
    if (configuration.showsIcon) {
        titleWidth -= 20 + 8;
        titleRowMinimum = 21;
    }
    if (showsPlus(configuration)) {
        titleWidth -= 8 + 18;
        titleRowMinimum = std::max<qreal>(titleRowMinimum, 18);
    }
    qreal height = 2 * configuration.contentVerticalPadding;
    height += std::max(titleRowMinimum, pickerWrappedTextHeight(localizedTitle(definition),
                                                                systemFont(14, QFont::DemiBold), titleWidth));
    height += 5 + pickerWrappedTextHeight(localizedDescription(definition), systemFont(13, QFont::Medium),
                                          textWidth);
    if (configuration.showsDefinitionDetails) {
        const QStringList parameters = parameterTags(definition);
        const QStringList variables = variableTags(definition);
        const auto tagRowHeight = [&](const QString& title, const QStringList& tags) {
            const QFontMetricsF label(systemFont(12));
            const qreal tagsWidth = textWidth - std::ceil(label.horizontalAdvance(title)) - 6;
            QList<QSizeF> sizes;
            for (const QString& tag : tags) {
                sizes.append(RuleMetadataTag::sizeHintFor(tag));
            }
            return std::max(RuleMetadataTag::compactTagHeight,
                            RuleComponentPickerTagFlowLayout::sizeThatFits(sizes, tagsWidth, 5, 5).height());
        };
        if (!parameters.isEmpty() || !variables.isEmpty()) {
            height += configuration.descriptionMetadataSpacing + 1;
            if (!parameters.isEmpty()) {
                height += 8 + tagRowHeight(parameterRowTitle(definition), parameters);
            }
            if (!variables.isEmpty()) {
                height += 8 + tagRowHeight(QStringLiteral("Variables"), variables);
            }
        }
    }
    return int(std::ceil(height)) + shadow.top() + shadow.bottom();
}

QList<RuleComponentPickerMetadataTagRow*> RuleComponentPickerItemView::metadataRows() const {
    return findChildren<RuleComponentPickerMetadataTagRow*>();
}

int RuleComponentPickerItemView::heightForWidth(int width) const { return m_shell->heightForWidth(width); }

QSize RuleComponentPickerItemView::sizeHint() const {
    const int width = 260;
    return QSize(width, heightForWidth(width));
}

void RuleComponentPickerItemView::applyColors() {
    const UiEnvironment environment = UiEnvironment::of(this);
    if (m_colorsEnvironment == environment) {
        return; // made, placed and shown in one environment: its colours are set once
    }
    m_colorsEnvironment = environment;
    const AppPalette& palette = appPaletteOf(this);
    setTextColor(m_title, palette.primaryText);
    setTextColor(m_description, palette.bodyTextColor);
    m_shell->setStyle(cardStyle(palette, m_configuration.isSelected, m_configuration.isInteractive));
    if (m_notes) {
        // A permission taken from a card is recorded against its component.
        aimPermissionNotes(*m_notes, *this, m_configuration.definition.key.rawValue(),
                           localizedTitle(m_configuration.definition));
    }
}

void RuleComponentPickerItemView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        applyColors();
    }
    QWidget::changeEvent(event);
}

void RuleComponentPickerItemView::showEvent(QShowEvent* event) {
    applyColors();
    QWidget::showEvent(event);
}

void RuleComponentPickerItemView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton && m_configuration.isInteractive;
    event->setAccepted(m_pressed);
}

void RuleComponentPickerItemView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (rect().contains(event->position().toPoint()) && m_configuration.action) {
        const std::function<void()> action = m_configuration.action;
        action();
    }
}

RuleComponentPickerList::RuleComponentPickerList(Configuration configuration,
                                                 RuleSystemPermissionServices permissions, QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, int(m_configuration.topPadding), 0, int(m_configuration.bottomPadding));
    column->setSpacing(int(m_configuration.itemSpacing));
    for (const RuleComponentDefinition& definition : m_configuration.definitions) {
        RuleComponentPickerItemView::Configuration item;
        item.definition = definition;
        item.nodeKind = m_configuration.nodeKind;
        item.action = [this, definition] {
            if (m_configuration.select) {
                m_configuration.select(definition);
            }
        };
        item.isSelected =
            m_configuration.selectedBlockKey && *m_configuration.selectedBlockKey == definition.key;
        item.showsDefinitionDetails = m_configuration.showsDefinitionDetails;
        auto* view = new RuleComponentPickerItemView(std::move(item), permissions);
        m_items.append(view);
        column->addWidget(view);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace mivo
