#include "ui/settings/rule_backup_pop_up_button.h"

#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace mivo {

namespace {

constexpr int kHeight = 22;
constexpr int kSpinnerSize = 12;
constexpr int kSpinnerInset = 7;
constexpr qreal kTextLeading = 8;
/// The chevron's room after the text: its inset, its size and the gap before it.
constexpr qreal kTextTrailing = 8 + 9 + 6;

/// A turning arc, drawn while shown.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(kSpinnerSize, kSpinnerSize);
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(360.0);
        m_turn.setDuration(900);
        m_turn.setLoopCount(-1);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    bool isAnimating() const { return m_turn.state() == QAbstractAnimation::Running; }

protected:
    void showEvent(QShowEvent*) override { m_turn.start(); }
    void hideEvent(QHideEvent*) override { m_turn.stop(); }
    void paintEvent(QPaintEvent*) override {
        const AppPalette palette = appPaletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette.secondaryText, 1.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.drawArc(arc, int(-m_turn.currentValue().toReal() * 16), 270 * 16);
    }

private:
    QVariantAnimation m_turn;
};

/// Takes every click while the control is busy.
class ClickShield final : public QWidget {
public:
    explicit ClickShield(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

RuleBackupPopUpButton::RuleBackupPopUpButton(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setFont(systemFont(13));
    m_overlay = new ClickShield(this);
    m_overlay->setGeometry(rect());
    m_spinner = new Spinner(m_overlay);
    configure({});
}

int RuleBackupPopUpButton::widthFor(const QString& title, const QFont& font) {
    const qreal needed = kTextLeading + QFontMetricsF(font).horizontalAdvance(title) + kTextTrailing;
    return std::clamp(qCeil(needed), kWidth, kMaximumWidth);
}

QRectF RuleBackupPopUpButton::titleRect() const {
    return {kTextLeading, 0, std::max<qreal>(0, width() - kTextLeading - kTextTrailing), qreal(height())};
}

QSize RuleBackupPopUpButton::sizeHint() const { return {width(), kHeight}; }

void RuleBackupPopUpButton::resizeEvent(QResizeEvent*) {
    m_overlay->setGeometry(rect());
    m_spinner->move(width() - kSpinnerInset - kSpinnerSize, (kHeight - kSpinnerSize) / 2);
}

FloatingContextMenuItem RuleBackupPopUpButton::menuItem(const RuleBackupMenuEntry& entry) {
    FloatingContextMenuItem item;
    item.title = entry.title;
    if (entry.kind == RuleBackupMenuEntry::Kind::submenu) {
        QList<FloatingContextMenuItem> children;
        for (const RuleBackupMenuEntry& child : entry.entries) {
            children.append(menuItem(child));
        }
        item.submenuItems = std::move(children);
        return item;
    }
    item.isSelected = entry.isCurrent;
    if (entry.snapshot) {
        m_snapshotsByID.insert(entry.id, *entry.snapshot);
        item.action = [self = QPointer(this), id = entry.id] {
            if (self) {
                self->selectSnapshot(id);
            }
        };
    }
    return item;
}

void RuleBackupPopUpButton::configure(Configuration configuration) {
    m_configuration = std::move(configuration);
    m_snapshotsByID.clear();
    QList<FloatingContextMenuItem> items;
    bool firstHidden = false;
    if (m_configuration.entries.isEmpty()) {
        FloatingContextMenuItem only;
        only.title = m_configuration.title;
        items.append(only);
    } else {
        for (const RuleBackupMenuEntry& entry : std::as_const(m_configuration.entries)) {
            items.append(menuItem(entry));
        }
        firstHidden = m_configuration.entries.first().isHidden;
    }
    if (m_menu) {
        m_menu->deleteLater();
    }
    m_menu = m_controller.makeMenu(items, this);
    if (firstHidden && !m_menu->actions().isEmpty()) {
        m_menu->actions().first()->setVisible(false);
    }
    m_displayedTitle = m_configuration.title;
    if (m_configuration.showsLoadingIndicator) {
        m_displayedTitle += QStringLiteral("\u00A0\u00A0\u00A0");
        if (m_configuration.entries.isEmpty() && !m_menu->actions().isEmpty()) {
            m_menu->actions().first()->setText(m_displayedTitle);
        }
    }
    setToolTip(m_configuration.title);
    setFixedWidth(widthFor(m_displayedTitle, font()));
    m_overlay->setVisible(m_configuration.isInteractionDisabled);
    m_spinner->setVisible(m_configuration.showsLoadingIndicator);
    update();
}

void RuleBackupPopUpButton::selectSnapshot(const QString& id) {
    const auto found = m_snapshotsByID.constFind(id);
    if (found != m_snapshotsByID.cend() && m_configuration.onSelect) {
        const RuleBackupSnapshot snapshot = *found;
        m_configuration.onSelect(snapshot);
    }
}

void RuleBackupPopUpButton::showMenu() {
    if (m_menu) {
        m_menu->popup(mapToGlobal(QPoint(0, height())));
    }
}

void RuleBackupPopUpButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        showMenu();
    }
}

void RuleBackupPopUpButton::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(palette.controlBackground);
    painter.drawRoundedRect(frame, 6, 6);
    const QRectF text = titleRect();
    painter.setPen(palette.primaryText);
    painter.setFont(font());
    painter.drawText(text, Qt::AlignLeading | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(m_displayedTitle, Qt::ElideRight, text.width()));
    if (showsArrow()) {
        paintSymbol(painter, QRectF(width() - 8 - 9, (height() - 9) / 2.0, 9, 9), u"chevron.down",
                    palette.secondaryText);
    }
}

} // namespace mivo
