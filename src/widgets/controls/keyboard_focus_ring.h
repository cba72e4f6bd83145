#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace mivo {

/// The ring drawn around the framed control; clicks pass through it.
class KeyboardFocusRingView final : public QWidget {
    Q_OBJECT
public:
    /// How far the ring reaches outside the control.
    static constexpr int kOutset = 3;

    explicit KeyboardFocusRingView(QWidget* parent);
    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius = 0;
};

/// Draws the keyboard focus of every window of the application. Once the user moves the focus
/// with the keyboard (Tab, Shift+Tab, a shortcut), the focused control carries a ring in the
/// theme's highlight just outside its edge, as long as focus moves stay with the keyboard; a
/// press of a mouse button ends it, and the control keeps only its own focused look (a text
/// field's border). The ring frames the control a focused inner widget stands for (a text
/// field around its line edit), follows it as it moves, and goes when it hides or loses the
/// focus. A control with rounded corners names their radius with `setRadius`.
///
/// Main thread; one for the application, made by its composition.
class KeyboardFocusRing final : public QObject {
    Q_OBJECT
public:
    explicit KeyboardFocusRing(QObject* parent = nullptr);
    ~KeyboardFocusRing() override;

    /// The corner radius of `control`'s ring, where it is not the default (6, at most half its
    /// height).
    static void setRadius(QWidget& control, qreal radius);
    /// The control framed by the ring; none while no ring shows.
    QWidget* target() const { return m_ring && m_ring->isVisible() ? m_target.data() : nullptr; }
    /// The ring itself while it shows, for tests.
    KeyboardFocusRingView* ring() const { return target() ? m_ring.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focus);
    void place();
    void hideRing();

    QPointer<QWidget> m_target;
    QMetaObject::Connection m_targetGone;
    QPointer<KeyboardFocusRingView> m_ring;
    bool m_fromKeyboard = false;
};

} // namespace mivo
