#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QTextEdit>
#include <optional>

class QTextDocument;

namespace mivo {

/// What a tooltip bubble shows.
struct InstantTooltipContent {
    /// Shown first in the semibold weight; an empty title still counts as a title.
    std::optional<QString> title;
    /// The body; "**" pairs mark emphasis.
    QString text;
    /// When the body begins with it, that start is drawn in `highlightColor`.
    std::optional<QString> highlightedPrefix;
    std::optional<QColor> highlightColor;

    bool operator==(const InstantTooltipContent&) const = default;
    /// Whether there is anything to show: a title or a non-empty text.
    bool isShowable() const { return title.has_value() || !text.isEmpty(); }
};

enum class InstantTooltipResolvedPlacement { AboveAnchor, BelowAnchor, LeftOfAnchor, RightOfAnchor };

/// The sizes of a bubble, in points: its text, the bubble (text + 20 across, at most 360, and
/// + 17 down) and the window around it (the bubble + a 40-point margin on every side).
struct InstantTooltipLayout {
    static constexpr qreal wrapWidth = 340;
    static constexpr qreal maximumBubbleWidth = 360;
    static constexpr qreal margin = 40;

    QSizeF textSize;
    QSizeF bubbleSize;
    QSizeF windowSize;

    bool operator==(const InstantTooltipLayout&) const = default;
    /// The layout for a measured text (rounded up to whole points).
    static InstantTooltipLayout forTextSize(QSizeF measured);
};

/// Fills `document` with the tooltip's text: the title in semibold, a space, the body with its
/// emphasis, the highlighted prefix, centred lines with 1 point between them. Plain text only.
void fillTooltipDocument(QTextDocument& document, const InstantTooltipContent& content, const QColor& label);

/// The text's used size when wrapped at `width`. Needs a QGuiApplication (fonts).
QSizeF measureTooltipText(const InstantTooltipContent& content, qreal width, const QColor& label);

/// The layout of `content`: its text measured at 340.
InstantTooltipLayout tooltipLayout(const InstantTooltipContent& content, const QColor& label);

/// The bubble's text: selectable with mouse and keyboard (Ctrl+C copies), never editable, no
/// links. A press into it is taken at once.
class InstantTooltipTextView final : public QTextEdit {
    Q_OBJECT
public:
    explicit InstantTooltipTextView(QWidget* parent = nullptr);

    /// Rebuilds the text only when the content or colour differ from the last ones.
    void setContent(const InstantTooltipContent& content, const QColor& label);
    const InstantTooltipContent& content() const { return m_content; }

protected:
    /// The selection as plain text, without the joiners that keep paths' starts together.
    QMimeData* createMimeDataFromSelection() const override;

private:
    InstantTooltipContent m_content;
    QColor m_label;
    bool m_hasContent = false;
};

} // namespace mivo
