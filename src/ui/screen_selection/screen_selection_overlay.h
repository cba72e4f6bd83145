#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

namespace mivo {

/// The overlay that covers one screen while the user selects on it: a frameless window above
/// everything, a crosshair cursor, a dimming layer and the instruction card at the top with its
/// close button. It paints the still picture of the screen beneath the dimming when it has one
/// (black when a region is dragged without one). In region mode a drag cuts a hole in the
/// dimming; in point mode a crosshair and the coordinates a click would give follow the
/// pointer. It only reports; the controller that made it decides and closes it.
class ScreenSelectionOverlay final : public QWidget {
    Q_OBJECT
public:
    enum class Mode { region, point };

    struct Texts {
        QString title;
        QString subtitle;
        /// The close button's accessible name.
        QString close;
    };

    /// `picture`: the screen as it was, scaled onto the whole overlay; a null image for none.
    /// `seeThrough`: without a picture, show the live screen beneath the dimming (needs a
    /// compositor).
    ScreenSelectionOverlay(Mode mode, Texts texts, QImage picture, bool seeThrough,
                           QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    const Texts& texts() const { return m_texts; }
    /// The rectangle dragged so far, in the overlay's coordinates.
    const std::optional<QRect>& selection() const { return m_selection; }
    const std::optional<QPointF>& pointer() const { return m_pointer; }
    /// Where the close button is, in the overlay's coordinates.
    QRect closeButtonRect() const;
    /// Closes without asking for a cancel: the controller's own tear-down.
    void dismiss();

signals:
    /// A drag ended; the rectangle may be smaller than a point.
    void regionSelected(QRect rect);
    void pointClicked(QPointF position);
    /// Esc, the close button, or the window closed from outside.
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void paintCard(QPainter& painter);
    void paintPointer(QPainter& painter);

    Mode m_mode;
    Texts m_texts;
    QImage m_picture;
    bool m_seeThrough;
    bool m_dismissed = false;
    std::optional<QPointF> m_dragStart;
    std::optional<QRect> m_selection;
    std::optional<QPointF> m_pointer;
};

} // namespace mivo
