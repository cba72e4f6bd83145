#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

namespace mivo {

/// How one piece of a sentence binds to its neighbours.
struct RuleComponentSentencePieceFlags {
    /// The group this piece begins starts a new row.
    bool startsNewRow = false;
    /// The next piece joins this piece's group.
    bool joinsNext = false;
    /// This piece joins the previous piece's group.
    bool joinsPrevious = false;

    bool operator==(const RuleComponentSentencePieceFlags&) const = default;
};

/// One piece of a sentence: its size for a width (none asks for the ideal size) and its flags.
struct RuleComponentSentencePiece {
    std::function<QSizeF(std::optional<qreal> width)> measure;
    RuleComponentSentencePieceFlags flags;
};

/// Flows the pieces of a component sentence (words, values, tokens, buttons) into rows, left
/// to right and top to bottom, the way text wraps: pieces joined by their flags share a row
/// (a group is never split), a piece can force a new row. Works on plain numbers, so the
/// widget layout and tests drive it alike. Values called rounded are rounded to whole points,
/// halves away from zero.
class RuleComponentSentenceFlowLayout final {
public:
    struct FlowItem {
        int index = 0;
        /// Relative to the group while groups are built, to the row once placed.
        qreal x = 0;
        QSizeF size;
        bool operator==(const FlowItem&) const = default;
    };
    struct FlowGroup {
        qreal width = 0;
        qreal height = 0;
        QList<FlowItem> items;
        bool startsNewRow = false;
        bool operator==(const FlowGroup&) const = default;
    };
    struct FlowRow {
        qreal y = 0;
        qreal width = 0;
        qreal height = 0;
        QList<FlowItem> items;
        bool operator==(const FlowRow&) const = default;
    };
    /// The last computation, keyed by the rounded width and every piece's size and flags.
    struct Cache {
        std::optional<qreal> layoutWidth;
        QList<QSizeF> itemSizes;
        QList<bool> joinsPrevious;
        QList<bool> joinsNext;
        QList<bool> startsNewRow;
        QList<FlowRow> rows;
        /// How often the rows were computed (not a key; for tests and benchmarks).
        int computations = 0;
    };

    RuleComponentSentenceFlowLayout(qreal horizontalSpacing, qreal verticalSpacing)
        : m_horizontalSpacing(horizontalSpacing)
        , m_verticalSpacing(verticalSpacing) {}

    qreal horizontalSpacing() const { return m_horizontalSpacing; }
    qreal verticalSpacing() const { return m_verticalSpacing; }

    /// Each piece's ideal size, measured again at the width when wider than it; rounded.
    static QList<QSizeF> measureItems(std::optional<qreal> proposedWidth,
                                      const QList<RuleComponentSentencePiece>& pieces);
    static QList<FlowGroup> makeGroups(const QList<QSizeF>& sizes, const QList<bool>& joinsPrevious,
                                       const QList<bool>& joinsNext, const QList<bool>& startsNewRow);
    /// `maximumWidth` none is unbounded: only new-row pieces break rows.
    static QList<FlowRow> computeRows(const QList<QSizeF>& sizes, const QList<bool>& joinsPrevious,
                                      const QList<bool>& joinsNext, const QList<bool>& startsNewRow,
                                      std::optional<qreal> maximumWidth, qreal horizontalSpacing,
                                      qreal verticalSpacing);

    /// The rows for a proposed width, from `cache` when the rounded width, the sizes and the
    /// flags are what it holds, else computed and stored in it.
    QList<FlowRow> cachedRows(std::optional<qreal> proposedWidth,
                              const QList<RuleComponentSentencePiece>& pieces, Cache& cache) const;
    /// The proposed width (the widest row when none) and the height the rows need.
    QSizeF sizeThatFits(std::optional<qreal> proposedWidth, const QList<RuleComponentSentencePiece>& pieces,
                        Cache& cache) const;
    /// Every piece's rectangle in `bounds`, by piece index, centred vertically in its row.
    QList<QRectF> placements(const QRectF& bounds, const QList<RuleComponentSentencePiece>& pieces,
                             Cache& cache) const;
    /// The vertical centre of the first row in `bounds` (not rounded); none without pieces.
    std::optional<qreal> firstLineCenter(const QRectF& bounds,
                                         const QList<RuleComponentSentencePiece>& pieces, Cache& cache) const;

private:
    qreal m_horizontalSpacing;
    qreal m_verticalSpacing;
};

/// Rounded to the nearest whole point, halves away from zero.
qreal roundedPoint(qreal value);

} // namespace mivo
