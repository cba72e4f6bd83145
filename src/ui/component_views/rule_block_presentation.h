#pragma once

#include "model/document/rule_component_instance.h"
#include "model/document/rule_enumerations.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>

class QPainter;

namespace mivo {

class RuleComponentCatalog;
struct AppPalette;
struct RuleNode;

/// The title a block shows for a component instance: for a condition the localised title of
/// the variable it tests (a custom-variable condition takes the title of the set-custom-variable
/// component), otherwise the catalogue's localised title. None when the key, the reference or
/// its variable cannot be found. `root` is the rule's root node, where producers are looked up.
std::optional<QString> ruleComponentDisplayTitle(const RuleComponentInstance& instance, RuleNodeKind nodeKind,
                                                 const RuleNode* root, const RuleComponentCatalog& catalog);

/// Environment key of whether the block being drawn is incomplete (its instance has a
/// validation issue); false outside a node editor row. The card shell draws the incomplete
/// border from it.
struct RuleBlockIncompleteStateKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};

/// The preview line of a block: an optional symbol and a text whose "**" runs are semibold,
/// at the canvas zoom, wrapping rather than truncating. A layout plus a painter, so canvas items
/// and widgets draw it alike.
class RuleBlockPreviewText final {
public:
    /// `zoomScale` below 0.001 counts as 0.001.
    RuleBlockPreviewText(QString text, std::optional<QString> systemName, qreal zoomScale);
    ~RuleBlockPreviewText();
    RuleBlockPreviewText(RuleBlockPreviewText&&) noexcept;
    RuleBlockPreviewText& operator=(RuleBlockPreviewText&&) noexcept;

    /// Lays the row out for `width` (the whole width the row may take).
    void layout(qreal width);

    qreal zoomScale() const { return m_zoom; }
    /// The row's size after `layout`: the full width, the taller of symbol and text.
    QSizeF size() const { return m_size; }
    /// One rectangle per text line in row coordinates, each as wide as its text.
    const QList<QRectF>& lineRects() const { return m_lineRects; }
    std::optional<QRectF> symbolRect() const { return m_symbolRect; }
    /// Where the middle of the first line lies: z · L · 0.5 from the top, L being the line
    /// height of the 13-point font raised to a whole point.
    qreal firstLineCenter() const;
    /// The text as shown: the marks removed.
    QString plainText() const;

    /// Draws at `origin` (the row's top left) in the palette's secondary text colour.
    void paint(QPainter& painter, QPointF origin, const AppPalette& palette) const;

    /// The line height L above.
    static qreal previewLineHeight();

private:
    QString m_text;
    std::optional<QString> m_systemName;
    qreal m_zoom;
    std::unique_ptr<QTextLayout> m_layout;
    QPointF m_textOrigin;
    std::optional<QRectF> m_symbolRect;
    QList<QRectF> m_lineRects;
    QSizeF m_size;
};

} // namespace mivo
