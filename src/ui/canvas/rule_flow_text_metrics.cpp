#include "ui/canvas/rule_flow_text_metrics.h"

#include "model/document/rule_enumerations.h"
#include "shared/localization.h"
#include "ui/component_views/rule_component_previews.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace mivo::RuleFlowTextMetrics {

namespace {

constexpr qreal kCardWidth = 260;
constexpr qreal kPadding = 11;
constexpr qreal kMinimumTitleLineHeight = 19;
constexpr qreal kTitleGap = 5;
constexpr qreal kRowSpacing = 2;
constexpr qreal kMarkerLane = 19;
constexpr qreal kMarkerGap = 5;
constexpr qreal kTextOverhang = 6;
constexpr qreal kHelpIconReserve = 17;

qreal effective(qreal scale) { return std::max(0.001, scale); }

// Room kept between a row's last line and the status badge, and between the badge and what lies
// above it.
constexpr qreal kBadgeGap = 2;

// How far a line of text may reach (from the text's left edge) and still stay clear of the badge.
qreal badgeFreeWidth(qreal textWidth, qreal scale) {
    const qreal textRight = kCardWidth - kPadding + kTextOverhang;
    const qreal badgeLeft = kCardWidth - badgeTrailingInset - badgeSide;
    return textWidth - (textRight - badgeLeft + kBadgeGap) * effective(scale);
}

// The height the last row adds below its text so that the badge sits under it.
qreal badgeClearance(qreal scale) {
    return (badgeBottomInset + badgeSide + kBadgeGap - kPadding) * effective(scale);
}

struct Flow {
    qreal height = 0;
    /// The widest a line of the last row reaches; for wrapped plain text, its widest line.
    qreal lastLineWidth = 0;
};

Flow sentenceFlow(const QList<RuleComponentDescriptionPart>& parts, const std::optional<QString>& leadingHelp,
                  qreal width, qreal scale);

// A row's height, with room below for the badge when it is the card's last row and its last line
// reaches into the badge's corner.
qreal withBadgeRoom(const Flow& flow, bool isLastRow, qreal width, qreal scale) {
    const bool reachesBadge = isLastRow && flow.lastLineWidth > badgeFreeWidth(width, scale);
    return flow.height + (reachesBadge ? badgeClearance(scale) : 0);
}

qreal markerWidth(bool isConditionNode) { return isConditionNode ? 1.8 : 6; }

// Characters that must not start a line: closing punctuation, units and closing brackets.
bool joinsPreviousText(const QString& raw) {
    static const QString closing = QStringLiteral(".,;:!?…%‰‱°℃℉)]}›»”’。，、；：！？％）］｝》〉」』】");
    if (raw.isEmpty()) {
        return false;
    }
    const QList<uint> scalars = raw.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(), [](uint scalar) {
        return closing.contains(QString::fromUcs4(reinterpret_cast<const char32_t*>(&scalar), 1));
    });
}

QSizeF textBounds(const QFont& font, const QString& text, std::optional<qreal> wrapWidth) {
    const QFontMetricsF metrics(font);
    const qreal huge = std::numeric_limits<int>::max() / 4.0;
    const QRectF box(0, 0, wrapWidth.value_or(huge), huge);
    return metrics.boundingRect(box, wrapWidth ? int(Qt::TextWordWrap) : 0, text).size();
}

Flow plainRowFlow(const QString& text, qreal reserve, qreal width, qreal scale) {
    const qreal s = effective(scale);
    const qreal minimum = bodyLineHeight() * s;
    const QString stripped = previewShownText(QString(text).remove(QStringLiteral("**")).trimmed());
    if (stripped.isEmpty()) {
        return {minimum, 0};
    }
    const QSizeF size = textBounds(systemFont(13 * s), stripped, std::max(1.0, width - reserve));
    return {std::max(minimum, std::ceil(size.height())), reserve + size.width()};
}

QString kindWord(RuleNodeKind kind) { return storedString(kind); }

} // namespace

qreal lineHeight(qreal size, QFont::Weight weight) {
    return std::ceil(QFontMetricsF(systemFont(size, weight)).lineSpacing());
}

qreal titleLineHeight() {
    static const qreal height = lineHeight(15, QFont::DemiBold);
    return height;
}

qreal bodyLineHeight() {
    static const qreal height = lineHeight(13, QFont::Normal);
    return height;
}

qreal previewRowInsets(bool isConditionNode, qreal scale) {
    return (kPadding + std::max(0.0, (kMarkerLane - markerWidth(isConditionNode)) / 2)) * effective(scale);
}

qreal previewTextWidth(const RuleNode& node, qreal scale) {
    const qreal m = markerWidth(node.kind == RuleNodeKind::condition);
    return (kCardWidth - 2 * kPadding + kTextOverhang - std::max(0.0, (kMarkerLane - m) / 2) - m -
            kMarkerGap) *
           effective(scale);
}

QList<qreal> previewRowHeights(const RuleNode& node, const RuleFlowPreviewPresentations& presentations,
                               qreal scale) {
    const qreal width = previewTextWidth(node, scale);
    if (node.instances.empty()) {
        // Measured as written: the placeholder texts are not translated on the card either.
        const QString placeholder = node.kind == RuleNodeKind::trigger ? QStringLiteral("Add a trigger")
                                    : node.kind == RuleNodeKind::condition
                                        ? QStringLiteral("Select a variable")
                                        : QStringLiteral("Add an action");
        return {withBadgeRoom(plainRowFlow(placeholder, 0, width, scale), true, width, scale)};
    }
    QList<qreal> rows;
    rows.reserve(qsizetype(node.instances.size()));
    for (const RuleComponentInstance& instance : node.instances) {
        const bool isLastRow = &instance == &node.instances.back();
        const auto found = presentations.constFind(instance.id);
        Flow flow;
        if (found == presentations.constEnd()) {
            const QString english = QStringLiteral("Unknown {kind}");
            QString text = localizedAppString(QStringLiteral("component.unknown"), english);
            if (!placeholdersMatch(text, english)) {
                text = english;
            }
            text = fillPlaceholders(text, {{QStringLiteral("kind"), kindWord(node.kind)}});
            flow = plainRowFlow(text, 0, width, scale);
        } else {
            if (const auto* plain = std::get_if<RuleComponentPreviewPresentation::Text>(&found->content)) {
                const qreal reserve = plain->leadingUnavailableHelp ? kHelpIconReserve * effective(scale) : 0;
                flow = plainRowFlow(plain->text, reserve, width, scale);
            } else {
                const auto& sentence = std::get<RuleComponentConfiguredPreviewPresentation>(found->content);
                flow = sentenceFlow(sentence.parts, sentence.leadingAvailabilityHelp, width, scale);
            }
            // The row is as tall as its sentence is drawn: the card's rows are laid out by the
            // preview layout, so its height, not the estimate, is what the card must hold.
            RuleComponentPreviewLayout drawn(instance, *found, scale);
            drawn.layout(width);
            flow.height = std::max(effective(scale) * bodyLineHeight(), std::ceil(drawn.size().height()));
        }
        rows.append(withBadgeRoom(flow, isLastRow, width, scale));
    }
    return rows;
}

QSizeF tokenSize(const QString& title, qreal scale, qreal width, qreal accessoryWidth) {
    const qreal s = effective(scale);
    const QFont font = systemFont(12 * s);
    const QSizeF bounds =
        textBounds(font, previewShownText(title.trimmed()), std::max(1.0, width - 14 * s - accessoryWidth));
    const qreal textWidth = std::ceil(bounds.width());
    const qreal line = std::ceil(QFontMetricsF(font).lineSpacing());
    const qreal textHeight = std::max(line, std::ceil(bounds.height()));
    return {std::min(width, std::ceil(accessoryWidth + 14 * s + textWidth)),
            std::max(18 * s, 4 * s + std::min(2 * line, textHeight))};
}

QList<SentenceGroup> sentenceGroups(const QList<QSizeF>& sizes, const QList<bool>& joinsPrevious,
                                    const QList<bool>& joinsNext, const QList<bool>& startsNewRow) {
    QList<SentenceGroup> groups;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const bool joins = !groups.isEmpty() && (joinsPrevious.value(i) || (i > 0 && joinsNext.value(i - 1)));
        if (joins) {
            SentenceGroup& last = groups.last();
            last.width += sizes[i].width();
            last.height = std::max(last.height, sizes[i].height());
        } else {
            groups.append({sizes[i].width(), sizes[i].height(), startsNewRow.value(i)});
        }
    }
    return groups;
}

namespace {

Flow sentenceFlow(const QList<RuleComponentDescriptionPart>& parts, const std::optional<QString>& leadingHelp,
                  qreal width, qreal scale) {
    const qreal s = effective(scale);
    const qreal minimum = s * bodyLineHeight();
    if (parts.isEmpty() && !leadingHelp) {
        return {minimum, 0};
    }
    QList<QSizeF> sizes;
    QList<bool> joinsPrevious;
    QList<bool> joinsNext;
    const auto add = [&](QSizeF size, bool previous, bool next) {
        sizes.append(size);
        joinsPrevious.append(previous);
        joinsNext.append(next);
    };
    if (leadingHelp) {
        add({12 * s, 18 * s}, false, false);
    }
    const QFont textFont = systemFont(13 * s);
    const qreal textLine = std::ceil(QFontMetricsF(textFont).lineSpacing());
    const qreal accessory = kHelpIconReserve * s;
    for (const RuleComponentDescriptionPart& part : parts) {
        switch (part.kind) {
        case RuleComponentDescriptionPart::Kind::text: {
            const QSizeF bounds = textBounds(textFont, part.title.trimmed(), std::nullopt);
            add({std::ceil(bounds.width()), std::max({18 * s, textLine, std::ceil(bounds.height())})},
                joinsPreviousText(part.title), part.title.endsWith(QLatin1Char(':')));
            break;
        }
        case RuleComponentDescriptionPart::Kind::parameter: {
            const QString title = part.parameter ? localizedParameterTitle(*part.parameter) : part.title;
            add(tokenSize(title, scale, width, 0), false, false);
            break;
        }
        case RuleComponentDescriptionPart::Kind::tag:
            add(tokenSize(part.title, scale, width, 0), false, false);
            break;
        case RuleComponentDescriptionPart::Kind::unsupportedTag:
            add(tokenSize(part.title, scale, width, accessory), false, false);
            break;
        case RuleComponentDescriptionPart::Kind::variableTag: {
            const int icons =
                ((part.unavailableHelp || part.availabilityHelp) ? 1 : 0) + (part.infoHelp ? 1 : 0);
            add(tokenSize(part.title, scale, width, accessory * icons), false, false);
            break;
        }
        }
    }
    const QList<SentenceGroup> groups =
        sentenceGroups(sizes, joinsPrevious, joinsNext, QList<bool>(sizes.size(), false));
    const qreal gap = 2 * s;
    const qreal maximumWidth = std::max(1.0, width);
    qreal total = 0;
    qreal rowWidth = 0;
    qreal rowHeight = 0;
    int rowCount = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const SentenceGroup& group = groups[i];
        if (i == 0 || group.startsNewRow || rowWidth + gap + group.width > maximumWidth) {
            total += rowHeight;
            ++rowCount;
            rowWidth = group.width;
            rowHeight = group.height;
        } else {
            rowWidth += gap + group.width;
            rowHeight = std::max(rowHeight, group.height);
        }
    }
    total += rowHeight + gap * std::max(0, rowCount - 1);
    return {std::ceil(std::max(total, minimum)), rowWidth};
}

} // namespace

qreal sentenceHeight(const QList<RuleComponentDescriptionPart>& parts,
                     const std::optional<QString>& leadingHelp, qreal width, qreal scale) {
    return sentenceFlow(parts, leadingHelp, width, scale).height;
}

qreal measuredHeight(const RuleNode& node, const RuleFlowPreviewPresentations& presentations) {
    const QList<qreal> rows = previewRowHeights(node, presentations, 1);
    qreal sum = 0;
    for (qreal row : rows) {
        sum += row;
    }
    const qreal n = std::max<qreal>(1, rows.size());
    const qreal content = std::max(titleLineHeight(), kMinimumTitleLineHeight) + kTitleGap +
                          std::ceil(kRowSpacing * (n - 1) + sum);
    return std::ceil(std::ceil(content) + 2 * kPadding);
}

} // namespace mivo::RuleFlowTextMetrics
