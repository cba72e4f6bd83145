#include "ui/sidebar/sidebar_rename_field.h"

#include "widgets/controls/text_field.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUuid>

namespace mivo {

SidebarRenameField::SidebarRenameField(QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this)) {
    setObjectName(QStringLiteral("automation.sidebar-rename-field"));
    setFixedHeight(int(height));
    setFocusProxy(m_edit);
    // A press in the padding around the text keeps (or gives) the field the focus.
    setFocusPolicy(Qt::ClickFocus);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(QString());
    m_edit->setFont(systemFont(13));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->installEventFilter(this);
    m_monitor = new FocusDismissMonitor(*this, [this] { commit(); });
    connect(m_edit, &QLineEdit::returnPressed, this, &SidebarRenameField::commit);
    hide();
}

SidebarRenameField::~SidebarRenameField() = default;

std::optional<QString> SidebarRenameField::committedTitle(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

void SidebarRenameField::begin(const QUuid& rowID, const QString& title) {
    m_rowID = rowID;
    m_originalTitle = title;
    m_edit->setText(title);
    m_monitor->setActive(false);
    show();
    raise();
    const quint64 generation = ++m_generation;
    QPointer<SidebarRenameField> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, generation] {
            if (self && self->m_generation == generation && self->m_rowID) {
                self->focusLanded();
            }
        },
        Qt::QueuedConnection);
}

void SidebarRenameField::focusLanded() {
    m_edit->setFocus(Qt::OtherFocusReason);
    m_monitor->setActive(true);
    update();
}

void SidebarRenameField::end() {
    ++m_generation;
    m_rowID.reset();
    m_monitor->setActive(false);
    if (m_edit->hasFocus()) {
        m_edit->clearFocus();
    }
    hide();
}

QString SidebarRenameField::text() const { return m_edit->text(); }

void SidebarRenameField::setTextColor(const QColor& color) {
    if (color == m_textColor) {
        return;
    }
    m_textColor = color;
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
}

void SidebarRenameField::commit() {
    if (!m_rowID) {
        return;
    }
    const QUuid rowID = *m_rowID;
    if (const std::optional<QString> title = committedTitle(m_edit->text())) {
        m_edit->setText(*title);
        emit committed(rowID, *title);
    } else {
        m_edit->setText(m_originalTitle);
        emit cancelled(rowID);
    }
}

void SidebarRenameField::cancel() {
    if (!m_rowID) {
        return;
    }
    m_edit->setText(m_originalTitle);
    emit cancelled(*m_rowID);
}

bool SidebarRenameField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Outside presses count only while the field holds the focus.
            if (event->type() == QEvent::FocusOut) {
                m_monitor->setActive(false);
            }
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarRenameField::resizeEvent(QResizeEvent*) {
    m_edit->setGeometry(
        QRectF(horizontalPadding, 0, qMax(0.0, width() - 2 * horizontalPadding), height).toRect());
}

void SidebarRenameField::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = 0.7;
    const QRectF frame = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath path;
    path.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(path, palette.cardBackground);
    const QColor border = m_edit->hasFocus() ? withOpacity(palette.activeForeground, 0.42)
                                             : withOpacity(palette.secondaryText, 0.18);
    painter.setPen(QPen(border, line));
    painter.drawPath(path);
}

} // namespace mivo
