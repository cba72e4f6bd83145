#include "ui/component_views/rule_block_presentation.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/variable_resolution.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/definitions/rule_component_support_state.h"
#include "shared/localization.h"
#include "widgets/controls/emphasized_text.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace mivo {

std::optional<QString> ruleComponentDisplayTitle(const RuleComponentInstance& instance, RuleNodeKind nodeKind,
                                                 const RuleNode* root, const RuleComponentCatalog& catalog) {
    const auto catalogueTitle = [&catalog](const QString& key) -> std::optional<QString> {
        const RuleComponentDefinition* definition = catalog.definition(RuleComponentKey(key));
        if (!definition) {
            return std::nullopt;
        }
        return localizedComponentTitle(*definition);
    };
    if (nodeKind != RuleNodeKind::condition) {
        return catalogueTitle(instance.key.rawValue());
    }
    if (instance.key.rawValue().startsWith(ActionKeys::customVariablePrefix)) {
        return catalogueTitle(ActionKeys::variableSetCustom);
    }
    const std::optional<RuleVariableReference> reference = variableReferenceFromConditionInstance(instance);
    if (!reference) {
        return std::nullopt;
    }
    const std::optional<RuleVariableDefinition> definition = resolveDefinition(*reference, root);
    if (!definition) {
        return std::nullopt;
    }
    return localizedAppString(QStringLiteral("variable.") + definition->key + QStringLiteral(".title"),
                              definition->title);
}

RuleBlockPreviewText::RuleBlockPreviewText(QString text, std::optional<QString> systemName, qreal zoomScale)
    : m_text(std::move(text))
    , m_systemName(std::move(systemName))
    , m_zoom(std::max(zoomScale, 0.001)) {}

RuleBlockPreviewText::~RuleBlockPreviewText() = default;
RuleBlockPreviewText::RuleBlockPreviewText(RuleBlockPreviewText&&) noexcept = default;
RuleBlockPreviewText& RuleBlockPreviewText::operator=(RuleBlockPreviewText&&) noexcept = default;

QString RuleBlockPreviewText::plainText() const {
    QString plain;
    for (const EmphasisRun& run : emphasisRuns(m_text)) {
        plain += run.text;
    }
    return plain;
}

qreal RuleBlockPreviewText::previewLineHeight() {
    static const qreal height = std::ceil(QFontMetricsF(systemFont(13)).lineSpacing());
    return height;
}

qreal RuleBlockPreviewText::firstLineCenter() const { return m_zoom * previewLineHeight() * 0.5; }

// The row is laid out at zoom 1 and scaled, so that a tiny zoom keeps the same line breaks as
// the natural size instead of running into the smallest font the system has.
void RuleBlockPreviewText::layout(qreal width) {
    const qreal z = m_zoom;
    const qreal spacing = 4;
    const qreal symbolSide = 13;
    const qreal textX = m_systemName ? symbolSide + spacing : 0;

    QList<QTextLayout::FormatRange> formats;
    QString plain;
    for (const EmphasisRun& run : emphasisRuns(m_text)) {
        if (run.emphasized && !run.text.isEmpty()) {
            QTextCharFormat format;
            format.setFont(systemFont(13, QFont::DemiBold));
            formats.append({int(plain.size()), int(run.text.size()), format});
        }
        plain += run.text;
    }
    m_layout = std::make_unique<QTextLayout>(plain, systemFont(13));
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setFormats(formats);
    const qreal textWidth = std::max<qreal>(width / z - textX, 1);
    m_layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    const qreal textHeight = y;
    const qreal rowHeight = std::max(textHeight, m_systemName ? symbolSide : 0.0);
    m_textOrigin = QPointF(textX, (rowHeight - textHeight) / 2);
    m_symbolRect.reset();
    if (m_systemName) {
        m_symbolRect = QRectF(0, (rowHeight - symbolSide) / 2 * z, symbolSide * z, symbolSide * z);
    }
    m_lineRects.clear();
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        m_lineRects.append(QRectF((m_textOrigin.x() + line.x()) * z, (m_textOrigin.y() + line.y()) * z,
                                  line.naturalTextWidth() * z, line.height() * z));
    }
    m_size = QSizeF(width, rowHeight * z);
}

void RuleBlockPreviewText::paint(QPainter& painter, QPointF origin, const AppPalette& palette) const {
    if (!m_layout) {
        return;
    }
    painter.save();
    painter.setPen(palette.secondaryText);
    if (m_symbolRect) {
        paintSymbol(painter, m_symbolRect->translated(origin), *m_systemName, palette.secondaryText);
    }
    painter.translate(origin);
    painter.scale(m_zoom, m_zoom);
    m_layout->draw(&painter, m_textOrigin);
    painter.restore();
}

} // namespace mivo
