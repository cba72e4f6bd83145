#pragma once

#include "actions/browser/chrome_window_picker_presenter.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>

namespace mivo {

class Settings;
class ThemeManager;

/// A small rounded label naming a key: at least 28 points wide, 22 high.
class ChromeWindowPickerShortcutKey final : public QWidget {
    Q_OBJECT
public:
    ChromeWindowPickerShortcutKey(QString title, qreal fontSize, QWidget* parent = nullptr);

    /// The width a cap titled `title` takes at `fontSize`.
    static int widthFor(const QString& title, qreal fontSize);
    static QFont titleFont(qreal fontSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    qreal m_fontSize;
};

/// One line of the tips bubble: a key and what it does.
struct ChromeWindowPickerTip {
    QString key;
    QString title;
    friend bool operator==(const ChromeWindowPickerTip&, const ChromeWindowPickerTip&) = default;
};

/// The picker's keys for `browser`, in the order the bubble lists them.
QList<ChromeWindowPickerTip> chromeWindowPickerTips(BrowserWindowPickerBackend browser);

/// The bubble's sizes in points: the key column, the list, the bubble with its inner margins,
/// and the window with a clear margin for the shadow.
struct ChromeWindowPickerTipsTooltipLayout {
    qreal keyColumnWidth = 0;
    QSizeF contentSize;
    QSizeF bubbleSize;
    QSizeF windowSize;

    static ChromeWindowPickerTipsTooltipLayout of(const QList<ChromeWindowPickerTip>& tips);
    /// The bubble window's top-left corner for a hint at `anchor` (global), left of it and
    /// centred on it, kept 8 points inside `visible`; where both edges cannot be kept the right
    /// and bottom ones win.
    QPoint origin(const QRect& anchor, const QRect& visible) const;
};

/// The bubble's window: the tips in glass. It lets the pointer through, so the hint below it
/// keeps the pointer's entering and leaving.
class ChromeWindowPickerTipsTooltipView final : public QWidget {
    Q_OBJECT
public:
    ChromeWindowPickerTipsTooltipView(QList<ChromeWindowPickerTip> tips, Settings& settings,
                                      ThemeManager* themeManager);

    void setTips(QList<ChromeWindowPickerTip> tips);
    const QList<ChromeWindowPickerTip>& tips() const { return m_tips; }
    const ChromeWindowPickerTipsTooltipLayout& layout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ChromeWindowPickerTip> m_tips;
    ChromeWindowPickerTipsTooltipLayout m_layout;
};

/// Sits behind the "Tips" hint and opens the bubble while the pointer rests on the hint; the
/// bubble goes when the pointer leaves or the hint leaves the screen.
class ChromeWindowPickerTipsTooltipAnchor final : public QWidget {
    Q_OBJECT
public:
    /// `visibleFrame` gives the visible frame of the screen a global point is on.
    ChromeWindowPickerTipsTooltipAnchor(Settings& settings, ThemeManager* themeManager,
                                        std::function<QRect(QPoint)> visibleFrame, QWidget* parent = nullptr);
    ~ChromeWindowPickerTipsTooltipAnchor() override;

    void setTips(QList<ChromeWindowPickerTip> tips);
    /// The open bubble window, if any.
    ChromeWindowPickerTipsTooltipView* bubble() const { return m_bubble; }

    void showBubble();
    void hideBubble();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void place();

    Settings& m_settings;
    ThemeManager* m_themeManager;
    std::function<QRect(QPoint)> m_visibleFrame;
    QList<ChromeWindowPickerTip> m_tips;
    QPointer<ChromeWindowPickerTipsTooltipView> m_bubble;
};

} // namespace mivo
