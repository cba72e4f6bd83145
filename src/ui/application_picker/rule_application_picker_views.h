#pragma once

#include "ui/application_picker/rule_application_catalog.h"

#include <QLineEdit>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

namespace mivo {

class ApplicationIconCache;
struct AppPalette;

/// One application row of the picker's list (31 high), painted by a delegate so rows cost
/// nothing until shown: icon 18 (radius 4), name 13 medium, a check mark when selected; the
/// selected and the highlighted row share one fill and border.
struct RuleApplicationRow {
    static constexpr int height = 31;
    static constexpr qreal nodeContentPadding = 11;

    /// The name's colour: full strength selected or highlighted, else 0.9.
    static QColor nameColor(const AppPalette& palette, bool isSelected, bool isHighlighted);
    static void paint(QPainter& painter, const QRectF& rect, const RuleInstalledApplication& application,
                      bool isSelected, bool isHighlighted, const AppPalette& palette, const QPixmap& icon);
};

/// A recent application as a small tag: its name (a click chooses it) and a remove mark.
class RuleApplicationChip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 21;

    RuleApplicationChip(RuleInstalledApplication application, std::function<void()> action,
                        std::function<void()> remove, QWidget* parent = nullptr);

    const RuleInstalledApplication& application() const { return m_application; }
    bool isHovering() const { return m_hovering; }
    /// The remove mark's square, in the chip's coordinates.
    QRectF removeRect() const;
    /// The remove mark's opacity: 0.9 hovered, 0.68 otherwise.
    qreal removeOpacity() const { return m_hovering ? 0.9 : 0.68; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    RuleInstalledApplication m_application;
    std::function<void()> m_action;
    std::function<void()> m_remove;
    bool m_hovering = false;
};

/// The picker's search field: Up, Down and Return (or Enter) go to the callbacks first; a key
/// they do not consume is the line edit's as usual. Takes focus once, when first shown in a
/// visible window.
class RuleApplicationSearchField final : public QLineEdit {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<bool()> confirm;
        std::function<bool()> moveUp;
        std::function<bool()> moveDown;
    };

    RuleApplicationSearchField(QString placeholder, Callbacks callbacks, QWidget* parent = nullptr);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Callbacks m_callbacks;
    bool m_didFocus = false;
};

} // namespace mivo
