#include "ui/component_views/rule_component_previews.h"

#include "model/definitions/parameter_requirements.h"
#include "model/schema/value_formatting.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <limits>

namespace mivo {

namespace {

using Kind = RuleComponentPreviewLayout::Item::Kind;

constexpr qreal kTextFontSize = 13;
constexpr qreal kTagFontSize = 12;
constexpr qreal kHintFontSize = RuleComponentPreviewLayout::hintSymbolSize;
constexpr qreal kHintFrame = 12;
constexpr qreal kTextFrameHeight = 18;
constexpr qreal kTagMinimumHeight = 18;
constexpr qreal kTagHorizontalPadding = 7;
constexpr qreal kTagVerticalPadding = 2;
constexpr qreal kTagSpacing = 5;
constexpr qreal kTagCornerRadius = RuleComponentPreviewLayout::tagCornerRadius;
constexpr qreal kFlowSpacing = 2;
constexpr qreal kTextRowSpacing = 5;
constexpr int kTagMaximumLines = 2;

// In the interface's points (device-independent pixels), as the card measurement counts them.
QFont scaledFont(qreal size, qreal zoom) { return systemFont(std::max(size * zoom, 0.01)); }

void paintHint(QPainter& painter, const QRectF& frame, RuleVariableHintKind kind, qreal zoom,
               const AppPalette& palette) {
    const qreal side = kHintFontSize * zoom;
    const QRectF glyph(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    paintSymbol(painter, glyph, ruleVariableHintSymbol(kind), ruleVariableHintColor(kind, palette));
}

/// `title` broken into at most `maximumLines` lines of `width` (the last one elided at its end);
/// each line with its baseline-relative top.
QStringList wrappedLines(const QString& whole, const QFont& font, std::optional<qreal> width,
                         int maximumLines) {
    const QString title = previewShownText(whole);
    const QFontMetricsF metrics(font);
    if (!width || metrics.horizontalAdvance(title) <= *width) {
        return {title};
    }
    QStringList lines;
    QTextLayout layout(title, font);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < maximumLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(*width);
        const QString text = title.mid(line.textStart(), line.textLength()).trimmed();
        if (metrics.horizontalAdvance(text) > *width) {
            // A word longer than the line: it is cut there, with "…", and nothing follows it.
            lines << metrics.elidedText(text, Qt::ElideRight, *width);
            consumed = int(title.size());
            break;
        }
        lines << text;
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < title.size()) {
        lines << metrics.elidedText(title.mid(consumed), Qt::ElideRight, *width);
    }
    return lines;
}

} // namespace

qreal previewZoom(qreal zoomScale) { return std::max(0.001, zoomScale); }

QString previewShownText(const QString& text) {
    // More characters than two lines of the widest preview hold.
    constexpr qsizetype kLongestShownText = 1000;
    return text.size() > kLongestShownText ? text.left(kLongestShownText) + QChar(0x2026) : text;
}

QList<std::pair<RuleVariableHintKind, QString>> RuleFlowPreviewTag::hints() const {
    QList<std::pair<RuleVariableHintKind, QString>> hints;
    if (unavailableHelp) {
        hints.append({RuleVariableHintKind::unavailable, *unavailableHelp});
    } else if (availabilityHelp) {
        hints.append({RuleVariableHintKind::availability, *availabilityHelp});
    }
    if (infoHelp) {
        hints.append({RuleVariableHintKind::info, *infoHelp});
    }
    return hints;
}

QColor RuleFlowPreviewTag::foreground(const AppPalette& palette) const {
    if (isUnavailable) {
        return withOpacity(palette.secondaryText, 0.7);
    }
    return isConfigured ? palette.activeForeground : palette.inlineControl.inactiveForeground;
}

RuleComponentPreviewLayout::RuleComponentPreviewLayout(const RuleComponentInstance& instance,
                                                       const RuleComponentPreviewPresentation& presentation,
                                                       qreal zoomScale)
    : m_zoom(previewZoom(zoomScale)) {
    if (const auto* text = std::get_if<RuleComponentPreviewPresentation::Text>(&presentation.content)) {
        m_text = std::make_unique<RuleBlockPreviewText>(text->text, std::nullopt, m_zoom);
        if (text->leadingUnavailableHelp) {
            Item hint;
            hint.kind = Kind::leadingHint;
            hint.hintKind = RuleVariableHintKind::unavailable;
            hint.hintHelp = *text->leadingUnavailableHelp;
            m_items.append(hint);
        }
        return;
    }
    const auto& configured = std::get<RuleComponentConfiguredPreviewPresentation>(presentation.content);
    if (configured.leadingAvailabilityHelp) {
        Item hint;
        hint.kind = Kind::leadingHint;
        hint.hintKind = RuleVariableHintKind::availability;
        hint.hintHelp = *configured.leadingAvailabilityHelp;
        m_items.append(hint);
    }
    for (const RuleComponentDescriptionPart& part : configured.parts) {
        Item item;
        item.kind = Kind::tag;
        switch (part.kind) {
        case RuleComponentDescriptionPart::Kind::text:
            item.kind = Kind::text;
            item.text = previewShownText(part.title);
            item.flags.joinsPrevious = !part.title.isEmpty() && isAttachedPunctuation(part.title);
            item.flags.joinsNext = part.title.endsWith(QLatin1Char(':'));
            break;
        case RuleComponentDescriptionPart::Kind::parameter:
            if (part.parameter) {
                item.tag.title = localizedParameterTitle(*part.parameter);
                item.tag.isConfigured = hasConfiguredValue(*part.parameter, instance.configuration.values);
            }
            break;
        case RuleComponentDescriptionPart::Kind::tag:
            item.tag.title = part.title;
            item.tag.isConfigured = part.isConfigured;
            break;
        case RuleComponentDescriptionPart::Kind::unsupportedTag:
            item.tag.title = part.title;
            item.tag.isUnavailable = true;
            item.tag.unavailableHelp = part.help;
            break;
        case RuleComponentDescriptionPart::Kind::variableTag:
            item.tag = {part.title,           part.isConfigured,     part.isUnavailable,
                        part.unavailableHelp, part.availabilityHelp, part.infoHelp};
            break;
        }
        m_items.append(item);
    }
}

RuleComponentPreviewLayout::~RuleComponentPreviewLayout() = default;
RuleComponentPreviewLayout::RuleComponentPreviewLayout(RuleComponentPreviewLayout&&) noexcept = default;
RuleComponentPreviewLayout&
RuleComponentPreviewLayout::operator=(RuleComponentPreviewLayout&&) noexcept = default;

QFont RuleComponentPreviewLayout::textFont() const { return scaledFont(kTextFontSize, m_zoom); }
QFont RuleComponentPreviewLayout::tagFont() const { return scaledFont(kTagFontSize, m_zoom); }

QSizeF RuleComponentPreviewLayout::measureTag(Item& item, std::optional<qreal> width) const {
    const qreal z = m_zoom;
    const auto hints = item.tag.hints();
    qreal x = kTagHorizontalPadding * z;
    item.hintRects.clear();
    for (const auto& [kind, help] : hints) {
        item.hintRects.append({kind, QRectF(x, 0, kHintFrame * z, kHintFrame * z)});
        x += (kHintFrame + kTagSpacing) * z;
    }
    const QFont font = tagFont();
    const QFontMetricsF metrics(font);
    std::optional<qreal> titleWidth;
    if (width) {
        titleWidth = std::max(*width - x - kTagHorizontalPadding * z, 1.0);
    }
    const QStringList lines = wrappedLines(item.tag.title, font, titleWidth, kTagMaximumLines);
    qreal widest = 0;
    for (const QString& line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const qreal textHeight = metrics.height() * lines.size();
    const qreal height = std::max(kTagMinimumHeight * z, textHeight + 2 * kTagVerticalPadding * z);
    const qreal top = (height - textHeight) / 2 - 0.5 * z;
    item.titleLines.clear();
    for (int i = 0; i < lines.size(); ++i) {
        item.titleLines.append({lines[i], QPointF(x, top + i * metrics.height() + metrics.ascent())});
    }
    for (auto& [kind, rect] : item.hintRects) {
        rect.moveTop(top + (metrics.height() - rect.height()) / 2);
    }
    return {std::ceil(x + widest + kTagHorizontalPadding * z), height};
}

void RuleComponentPreviewLayout::layout(qreal width) {
    const qreal z = m_zoom;
    if (m_text) {
        qreal x = 0;
        qreal hintHeight = 0;
        for (Item& item : m_items) {
            const qreal side = kHintFrame;
            item.rect = QRectF(0, 0, side, side);
            x = side + kTextRowSpacing;
            hintHeight = side;
        }
        m_text->layout(std::max(width - x, 1.0));
        for (Item& item : m_items) {
            item.rect.moveTop(m_text->firstLineCenter() - item.rect.height() / 2);
        }
        m_size = QSizeF(width, std::max(hintHeight, m_text->size().height()));
        return;
    }
    QList<RuleComponentSentencePiece> pieces;
    for (int i = 0; i < m_items.size(); ++i) {
        pieces.append(
            {[this, i, z](std::optional<qreal> available) -> QSizeF {
                 Item& item = m_items[i];
                 switch (item.kind) {
                 case Kind::leadingHint:
                     return {kHintFrame * z, kHintFrame * z};
                 case Kind::text:
                     return {QFontMetricsF(textFont()).horizontalAdvance(item.text), kTextFrameHeight * z};
                 case Kind::tag:
                     return measureTag(item, available);
                 }
                 return {};
             },
             m_items[i].flags});
    }
    const RuleComponentSentenceFlowLayout flow(kFlowSpacing * z, kFlowSpacing * z);
    m_cache = {};
    const QSizeF fitting = flow.sizeThatFits(width, pieces, m_cache);
    const QList<QRectF> placed = flow.placements(QRectF(0, 0, width, fitting.height()), pieces, m_cache);
    for (int i = 0; i < m_items.size() && i < placed.size(); ++i) {
        m_items[i].rect = placed[i];
        if (m_items[i].kind == Kind::tag) {
            // The tag's inner rectangles were last measured for the size it was placed at.
            measureTag(m_items[i], placed[i].width() < measureTag(m_items[i], std::nullopt).width()
                                       ? std::optional<qreal>(placed[i].width())
                                       : std::nullopt);
        }
    }
    m_size = QSizeF(width, fitting.height());
}

QList<QRectF> RuleComponentPreviewLayout::underlineAnchors() const {
    QList<QRectF> anchors;
    if (m_text) {
        const qreal x = m_items.isEmpty() ? 0 : m_items.first().rect.right() + kTextRowSpacing;
        for (const QRectF& line : m_text->lineRects()) {
            anchors.append(line.translated(x, 0));
        }
        return anchors;
    }
    for (const Item& item : m_items) {
        if (item.kind != Kind::leadingHint) {
            anchors.append(item.rect);
        }
    }
    return anchors;
}

void RuleComponentPreviewLayout::paint(QPainter& painter, QPointF origin, const AppPalette& palette,
                                       bool includesHints) const {
    const qreal z = m_zoom;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    if (m_text) {
        if (includesHints) {
            for (const Item& item : m_items) {
                paintHint(painter, item.rect, item.hintKind, 1, palette);
            }
        }
        const qreal x = m_items.isEmpty() ? 0 : m_items.first().rect.right() + kTextRowSpacing;
        m_text->paint(painter, QPointF(x, 0), palette);
        painter.restore();
        return;
    }
    for (const Item& item : m_items) {
        switch (item.kind) {
        case Kind::leadingHint:
            if (includesHints) {
                paintHint(painter, item.rect, item.hintKind, z, palette);
            }
            break;
        case Kind::text:
            painter.setFont(textFont());
            painter.setPen(palette.secondaryText);
            painter.drawText(item.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
            break;
        case Kind::tag: {
            QPainterPath capsule;
            capsule.addRoundedRect(item.rect, kTagCornerRadius * z, kTagCornerRadius * z);
            painter.fillPath(capsule, palette.inlineControl.background);
            if (includesHints) {
                for (const auto& [kind, rect] : item.hintRects) {
                    paintHint(painter, rect.translated(item.rect.topLeft()), kind, z, palette);
                }
            }
            painter.setFont(tagFont());
            painter.setPen(item.tag.foreground(palette));
            for (const auto& [line, baseline] : item.titleLines) {
                painter.drawText(baseline + item.rect.topLeft(), line);
            }
            break;
        }
        }
    }
    painter.restore();
}

RuleSelectedBlockPreviewView::RuleSelectedBlockPreviewView(Clock& clock, RuleComponentInstance instance,
                                                           RuleComponentPreviewPresentation presentation,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_instance(std::move(instance))
    , m_presentation(std::move(presentation))
    , m_layout(m_instance, m_presentation, UiEnvironment::of(this).ruleFlowZoomScale()) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    relayout();
}

void RuleSelectedBlockPreviewView::setPreview(RuleComponentInstance instance,
                                              RuleComponentPreviewPresentation presentation) {
    m_instance = std::move(instance);
    m_presentation = std::move(presentation);
    relayout();
}

void RuleSelectedBlockPreviewView::relayout() {
    m_layout =
        RuleComponentPreviewLayout(m_instance, m_presentation, UiEnvironment::of(this).ruleFlowZoomScale());
    m_layout.layout(std::max(width(), 1));
    qDeleteAll(m_hints);
    m_hints.clear();
    const qreal z = m_layout.zoom();
    const auto place = [&](RuleVariableHintKind kind, const QString& help, const QRectF& frame,
                           qreal fontSize) {
        auto* hint = new RuleVariableHint(m_clock, kind, help, fontSize, this);
        hint->setGeometry(frame.toAlignedRect());
        hint->show();
        m_hints.append(hint);
    };
    for (const auto& item : m_layout.items()) {
        if (item.kind == Kind::leadingHint) {
            place(item.hintKind, item.hintHelp, item.rect,
                  kHintFontSize * (m_layout.isTextPresentation() ? 1 : z));
        } else if (item.kind == Kind::tag) {
            const auto hints = item.tag.hints();
            for (int i = 0; i < item.hintRects.size() && i < hints.size(); ++i) {
                place(hints[i].first, hints[i].second,
                      item.hintRects[i].second.translated(item.rect.topLeft()), kHintFontSize * z);
            }
        }
    }
    updateGeometry();
    update();
}

QSize RuleSelectedBlockPreviewView::sizeHint() const {
    RuleComponentPreviewLayout probe(m_instance, m_presentation, m_layout.zoom());
    probe.layout(std::numeric_limits<int>::max() / 4);
    qreal widest = 0;
    for (const auto& item : probe.items()) {
        widest = std::max(widest, item.rect.right());
    }
    if (const RuleBlockPreviewText* text = probe.previewText()) {
        for (const QRectF& line : text->lineRects()) {
            widest = std::max(widest, line.right());
        }
    }
    return {static_cast<int>(std::ceil(widest)), static_cast<int>(std::ceil(probe.size().height()))};
}

int RuleSelectedBlockPreviewView::heightForWidth(int width) const {
    RuleComponentPreviewLayout probe(m_instance, m_presentation, m_layout.zoom());
    probe.layout(std::max(width, 1));
    return static_cast<int>(std::ceil(probe.size().height()));
}

void RuleSelectedBlockPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_layout.paint(painter, QPointF(0, 0), appPaletteOf(this), false);
}

void RuleSelectedBlockPreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool RuleSelectedBlockPreviewView::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        relayout();
    }
    return QWidget::event(event);
}

} // namespace mivo
