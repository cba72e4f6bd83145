#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QSizeF>
#include <optional>

class QAbstractScrollArea;

namespace mivo {

/// Where the thin vertical knob goes (y down, in the scroll area's own coordinates), or none
/// when the document is not more than 1 point taller than the visible area.
struct ThinScrollerMetrics {
    static constexpr qreal knobWidth = 2;
    static constexpr qreal trackInset = 3;
    static constexpr qreal minimumKnobLength = 34;

    /// `area`: the scroll area's size; `visibleHeight`: the viewport's height; `offset`: the
    /// vertical scroll offset; `documentHeight`: the content's full height; `trailingInset`:
    /// the knob's distance from the trailing edge.
    static std::optional<QRectF> knob(QSizeF area, qreal visibleHeight, qreal offset, qreal documentHeight,
                                      qreal trailingInset = trackInset);
};

/// The knob itself: a 2-point bar in the label colour at 0.28, corner radius 1, that takes no
/// mouse events. Its colour is fixed when it is made.
class ThinScrollerKnob final : public QWidget {
    Q_OBJECT
public:
    explicit ThinScrollerKnob(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

/// Gives any QAbstractScrollArea the thin knob: turns its scroll bars off, shows the knob at
/// its trailing edge and keeps it placed as the content scrolls, resizes or changes length.
/// When the content comes to fit, the area scrolls back to `verticalResetOffset`. Owned by
/// the scroll area (a child object); the area stays scrollable by wheel and keys.
class ThinScrollerInstaller final : public QObject {
    Q_OBJECT
public:
    explicit ThinScrollerInstaller(QAbstractScrollArea& area,
                                   qreal trailingInset = ThinScrollerMetrics::trackInset);

    ThinScrollerKnob* knob() const { return m_knob; }
    void setVerticalResetOffset(int offset) { m_verticalResetOffset = offset; }

    /// Places or hides the knob now (the installer calls it on every change it sees).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea& m_area;
    ThinScrollerKnob* m_knob;
    qreal m_trailingInset;
    int m_verticalResetOffset = 0;
    bool m_refreshing = false;
};

/// A vertical list's scroll area: the content is kept as wide as the visible area and at least
/// as tall, with the thin knob instead of scroll bars.
class ThinVerticalScrollArea final : public QScrollArea {
    Q_OBJECT
public:
    explicit ThinVerticalScrollArea(QWidget* parent = nullptr);

    ThinScrollerInstaller& scroller() const { return *m_scroller; }

private:
    ThinScrollerInstaller* m_scroller;
};

} // namespace mivo
