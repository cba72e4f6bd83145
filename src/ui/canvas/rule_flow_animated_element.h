#pragma once

#include <QGraphicsObject>
#include <QHash>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantAnimation>
#include <optional>

// The wrapper of every item the canvas places. A new card fades and grows into place while its
// row opens up, a card whose size changes glides to its new frame, and an item that reappears
// elsewhere under the same motion id travels from where it was. Everything moves with
// `ruleFlowEaseOut`. A framed element tells the scene that its content stays within its frame
// (plus the content's overflow, such as a card's shadow), so painting and hit tests skip the
// whole content of an element outside the exposed area. Main thread.

namespace mivo {

/// What animates an element's frame when it changes.
struct LayoutAnimationSignature {
    qreal width = 0;
    qreal height = 0;
    qreal trailingSpacing = 0;
    friend bool operator==(const LayoutAnimationSignature&, const LayoutAnimationSignature&) = default;
};

/// Where the items of one canvas last were, by motion id, in the coordinates of the drawing they
/// belong to (their top-level item). An element placed under an id the namespace knows travels
/// from that frame.
class RuleFlowMotionNamespace final {
public:
    std::optional<QRectF> frame(const QString& motionID) const;
    void record(const QString& motionID, const QRectF& frame) { m_frames.insert(motionID, frame); }

private:
    QHash<QString, QRectF> m_frames;
};

class RuleFlowAnimatedElement final : public QGraphicsObject {
    Q_OBJECT
public:
    struct Configuration {
        /// Carried for the caller; the drawing does not read it.
        QString layoutSignature;
        std::optional<QString> motionID;
        /// Not owned; must outlive the element.
        RuleFlowMotionNamespace* layoutNamespace = nullptr;
        qreal initialProgress = 1;
        qreal targetProgress = 1;
        std::optional<qreal> width;
        std::optional<qreal> height;
        qreal trailingSpacing = 0;
        /// How far the content paints beyond the frame (a card's shadow): part of the bounding
        /// rectangle, never of the shape, so it is painted but takes no pointer.
        QMarginsF contentOverflow;
        bool clipsContent = false;
        bool animatesLayoutProgress = false;
        bool animatesOpacity = true;
        /// Content scale at progress 0 and at progress 1.
        qreal scaleFrom = 1;
        qreal scaleTo = 1;
    };

    /// A node slot: shown at `initialScale` (at most 1) and transparent when it animates its
    /// appearance, its frame growing from nothing too when it animates its layout on appear.
    static Configuration itemSlot(QString layoutSignature, std::optional<QString> motionID,
                                  RuleFlowMotionNamespace* layoutNamespace, qreal width, qreal height,
                                  qreal trailingSpacing, bool clipsContent, bool animatesAppearance,
                                  bool animatesLayoutOnAppear, qreal initialScale);
    /// A connector: no appearance and no frame of its own; only the travel applies.
    static Configuration connector(QString layoutSignature, std::optional<QString> motionID,
                                   RuleFlowMotionNamespace* layoutNamespace);

    /// Takes `content` as its child, at its top-left corner. The appearance starts on the next
    /// event-loop turn.
    RuleFlowAnimatedElement(Configuration configuration, QGraphicsItem* content,
                            QGraphicsItem* parent = nullptr);

    const Configuration& configuration() const { return m_configuration; }
    qreal progress() const { return m_progress; }
    QGraphicsItem* content() const { return m_content; }
    /// The frame shown now: (width + trailing spacing) × height, times the progress while the
    /// layout grows with it; empty without both a width and a height.
    QSizeF outerSize() const;

    /// Changes the size; a changed signature glides there over 0.3 s.
    void setSize(std::optional<qreal> width, std::optional<qreal> height, qreal trailingSpacing);
    /// Puts the element at `position` (parent coordinates). With a motion id the namespace
    /// knows at another place, it travels there from that place.
    void place(QPointF position);

    /// The running animations, for tests to finish; null when none runs.
    QVariantAnimation* appearance() const { return m_appearance; }
    QVariantAnimation* resize() const { return m_resize; }
    QVariantAnimation* travel() const { return m_travel; }

    /// The frame plus the content's overflow; empty without a frame.
    QRectF boundingRect() const override;
    /// The frame.
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void setProgress(qreal progress);
    void setShownSignature(const LayoutAnimationSignature& signature);
    void applyContentLook();
    void applyFlags();
    bool isFramed() const { return m_configuration.width && m_configuration.height; }
    static QVariantAnimation* easedAnimation(QObject* owner);

    Configuration m_configuration;
    QGraphicsItem* m_content;
    qreal m_progress;
    // The size drawn now, which follows the configured one through the resize animation.
    LayoutAnimationSignature m_shown;
    QPointer<QVariantAnimation> m_appearance;
    QPointer<QVariantAnimation> m_resize;
    QPointer<QVariantAnimation> m_travel;
};

} // namespace mivo
