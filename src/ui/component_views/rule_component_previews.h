#pragma once

#include "model/document/rule_component_instance.h"
#include "model/presentation/rule_component_description.h"
#include "ui/component_views/rule_block_presentation.h"
#include "ui/controls/rule_component_sentence_flow_layout.h"
#include "ui/controls/rule_variable_hints.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QPainter;

namespace mivo {

class Clock;
struct AppPalette;

/// The smallest zoom previews are laid out at: a zoom of 0 (or less) still gives positive sizes.
qreal previewZoom(qreal zoomScale);

/// The part of a text that a preview measures and shows: a text longer than any preview's lines
/// hold is cut (with an ellipsis) before it is measured, since shaping costs as much as the text
/// is long, and a value of millions of characters would hold the main thread for minutes.
QString previewShownText(const QString& text);

/// A value tag of a preview: its title on a rounded capsule, after at most one warning or
/// availability hint and an info hint.
struct RuleFlowPreviewTag {
    QString title;
    bool isConfigured = false;
    bool isUnavailable = false;
    std::optional<QString> unavailableHelp;
    std::optional<QString> availabilityHelp;
    std::optional<QString> infoHelp;

    /// The hints before the title, in order: the warning (when there is unavailable help), else
    /// the availability hint (when there is availability help); then the info hint.
    QList<std::pair<RuleVariableHintKind, QString>> hints() const;
    /// Grey for an unavailable tag (even a configured one), the active colour for a configured
    /// one, else the inline controls' inactive colour.
    QColor foreground(const AppPalette& palette) const;

    friend bool operator==(const RuleFlowPreviewTag&, const RuleFlowPreviewTag&) = default;
};

/// The preview of one instance on a node card, laid out as plain rectangles so that canvas items
/// and widgets draw it alike and the inspection underline reads its anchors. A configured
/// component is a flow of words and value tags (2z apart, z the zoom, never below 0.001); a
/// text presentation is a line of preview text after an optional warning hint.
class RuleComponentPreviewLayout final {
public:
    struct Item {
        enum class Kind { leadingHint, text, tag };
        Kind kind = Kind::text;
        /// A text part's words.
        QString text;
        /// The tag of a `tag` item.
        RuleFlowPreviewTag tag;
        /// A `leadingHint`'s kind and help.
        RuleVariableHintKind hintKind = RuleVariableHintKind::availability;
        QString hintHelp;
        RuleComponentSentencePieceFlags flags;
        /// Where it lies, after `layout`.
        QRectF rect;
        /// A tag's hint frames and title lines, relative to `rect`.
        QList<std::pair<RuleVariableHintKind, QRectF>> hintRects;
        QList<std::pair<QString, QPointF>> titleLines;
    };

    RuleComponentPreviewLayout(const RuleComponentInstance& instance,
                               const RuleComponentPreviewPresentation& presentation, qreal zoomScale);
    ~RuleComponentPreviewLayout();
    RuleComponentPreviewLayout(RuleComponentPreviewLayout&&) noexcept;
    RuleComponentPreviewLayout& operator=(RuleComponentPreviewLayout&&) noexcept;

    /// A tag's corner radius and a hint symbol's side, before zoom.
    static constexpr qreal tagCornerRadius = 7;
    static constexpr qreal hintSymbolSize = 11;

    qreal zoom() const { return m_zoom; }
    bool isTextPresentation() const { return m_text != nullptr; }
    /// Places everything for `width`.
    void layout(qreal width);
    QSizeF size() const { return m_size; }
    const QList<Item>& items() const { return m_items; }
    /// The preview text of a text presentation, else nullptr.
    const RuleBlockPreviewText* previewText() const { return m_text.get(); }
    /// The bounds of every text and tag (not of the hints), which the inspection underline uses.
    QList<QRectF> underlineAnchors() const;

    /// Draws at `origin`. `includesHints` false leaves out the hint symbols, for hosts that show
    /// hints as widgets of their own.
    void paint(QPainter& painter, QPointF origin, const AppPalette& palette, bool includesHints = true) const;

    QFont textFont() const;
    QFont tagFont() const;

private:
    QSizeF measureTag(Item& item, std::optional<qreal> width) const;

    qreal m_zoom;
    QList<Item> m_items;
    std::unique_ptr<RuleBlockPreviewText> m_text;
    std::optional<QString> m_leadingUnavailableHelp;
    QSizeF m_size;
    RuleComponentSentenceFlowLayout::Cache m_cache;
};

/// The preview of one instance as a widget: the layout at the environment's zoom, its hints as
/// hint widgets (with their help on hover). Height follows the width.
class RuleSelectedBlockPreviewView final : public QWidget {
    Q_OBJECT
public:
    RuleSelectedBlockPreviewView(Clock& clock, RuleComponentInstance instance,
                                 RuleComponentPreviewPresentation presentation, QWidget* parent = nullptr);

    void setPreview(RuleComponentInstance instance, RuleComponentPreviewPresentation presentation);
    const RuleComponentPreviewLayout& previewLayout() const { return m_layout; }
    const QList<RuleVariableHint*>& hintViews() const { return m_hints; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();

    Clock& m_clock;
    RuleComponentInstance m_instance;
    RuleComponentPreviewPresentation m_presentation;
    RuleComponentPreviewLayout m_layout;
    QList<RuleVariableHint*> m_hints;
};

} // namespace mivo
