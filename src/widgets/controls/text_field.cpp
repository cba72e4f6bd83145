#include "widgets/controls/text_field.h"

#include "widgets/controls/glass_surface.h"
#include "widgets/controls/keyboard_focus_ring.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace mivo {

namespace {

QPainterPath fieldShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, TextFieldLayout::cornerRadius, TextFieldLayout::cornerRadius);
    return path;
}

} // namespace

TextFieldLayout TextFieldLayout::make(qreal width, bool hasLeadingIcon, bool showsClearButton, bool hasText,
                                      bool hasAccessoryIcon) {
    TextFieldLayout layout;
    const qreal iconTop = (height - iconSize) / 2;
    qreal left = leadingPadding;
    qreal right = width - trailingPadding;
    if (hasLeadingIcon) {
        layout.leadingIcon = QRectF(left, iconTop, iconSize, iconSize);
        left += iconSize + spacing;
    }
    if (hasAccessoryIcon) {
        layout.accessoryIcon = QRectF(right - iconSize, iconTop, iconSize, iconSize);
        right -= iconSize + spacing;
    }
    if (showsClearButton && hasText) {
        layout.clearButton = QRectF(right - iconSize, iconTop, iconSize, iconSize);
        right -= iconSize + spacing;
    }
    layout.text = QRectF(left, 0, std::max<qreal>(0, right - left), height);
    return layout;
}

bool TextFieldLayout::hits(qreal width, QPointF point) {
    return fieldShape(QRectF(0, 0, width, height)).contains(point);
}

TextFieldColors TextFieldColors::of(const AppPalette& palette, bool focused, bool hovering) {
    if (focused) {
        return {withOpacity(palette.activeForeground, 0.42), withOpacity(palette.activeForeground, 0.82)};
    }
    if (hovering) {
        return {withOpacity(palette.activeForeground, 0.30), withOpacity(palette.secondaryText, 0.70)};
    }
    return {withOpacity(palette.secondaryText, 0.18), withOpacity(palette.secondaryText, 0.64)};
}

FocusDismissMonitor::FocusDismissMonitor(QWidget& field, std::function<void()> dismiss)
    : QObject(&field)
    , m_field(field)
    , m_dismiss(std::move(dismiss)) {}

FocusDismissMonitor::~FocusDismissMonitor() { setActive(false); }

void FocusDismissMonitor::setActive(bool active) {
    if (active == m_active) {
        return;
    }
    m_active = active;
    if (active) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool FocusDismissMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (!m_active || event->type() != QEvent::MouseButtonPress) {
        return false;
    }
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton && press->button() != Qt::RightButton) {
        return false;
    }
    // A press from the window system reaches the window (a QWindow) before the widget it hits;
    // only the widget's delivery says where it landed.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target) {
        return false;
    }
    if (target->window() == m_field.window() &&
        m_field.rect().contains(m_field.mapFromGlobal(press->globalPosition()).toPoint())) {
        return false;
    }
    // Editing ends at once; the field hears of it on a later turn, after this press is handled.
    setActive(false);
    if (QWidget* focused = m_field.focusWidget(); focused && focused->hasFocus()) {
        focused->clearFocus();
    }
    QMetaObject::invokeMethod(
        this, [dismiss = m_dismiss] { dismiss(); }, Qt::QueuedConnection);
    return false;
}

AutomationTextField::AutomationTextField(Configuration configuration, QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration))
    , m_edit(new QLineEdit(this)) {
    setAttribute(Qt::WA_Hover);
    setFocusProxy(m_edit);
    KeyboardFocusRing::setRadius(*this, TextFieldLayout::cornerRadius);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setPlaceholderText(m_configuration.placeholder);
    m_edit->setFont(systemFont(13.5));
    m_edit->installEventFilter(this);
    m_monitor = new FocusDismissMonitor(*this, [this] {
        // A press back into the field before this turn came began a new edit.
        if (!holdsFocus()) {
            setFocusState(false);
        }
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        relayout();
        emit textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_configuration.onSubmit) {
            m_configuration.onSubmit();
        }
    });
    if (m_configuration.width) {
        setFixedWidth(qRound(*m_configuration.width));
    }
    setFixedHeight(int(TextFieldLayout::height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyPalette();
    relayout();
}

QString AutomationTextField::text() const { return m_edit->text(); }

void AutomationTextField::setText(const QString& text) { m_edit->setText(text); }

void AutomationTextField::setFocused(bool focused) {
    if (focused) {
        m_edit->setFocus(Qt::OtherFocusReason);
    } else if (holdsFocus()) {
        m_edit->clearFocus();
    }
    setFocusState(focused);
}

void AutomationTextField::setFocusState(bool focused) {
    m_monitor->setActive(focused);
    if (focused == m_focused) {
        return;
    }
    m_focused = focused;
    update();
    emit focusedChanged(focused);
}

bool AutomationTextField::holdsFocus() const {
    return m_edit->hasFocus() || window()->focusWidget() == m_edit;
}

QSize AutomationTextField::sizeHint() const {
    return QSize(qRound(m_configuration.width.value_or(160)), int(TextFieldLayout::height));
}

TextFieldLayout AutomationTextField::currentLayout() const {
    return TextFieldLayout::make(width(), m_configuration.leadingSystemName.has_value(),
                                 m_configuration.showsClearButton, !m_edit->text().isEmpty(),
                                 m_configuration.accessorySystemName.has_value());
}

void AutomationTextField::relayout() {
    m_edit->setGeometry(currentLayout().text.toAlignedRect());
    update();
}

void AutomationTextField::applyPalette() {
    const AppPalette& palette = appPaletteOf(this);
    QPalette qt = m_edit->palette();
    qt.setColor(QPalette::Base, Qt::transparent);
    qt.setColor(QPalette::Text, palette.buttons.textFieldForeground);
    qt.setColor(QPalette::PlaceholderText, palette.tertiaryText);
    m_edit->setPalette(qt);
}

bool AutomationTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn) {
            setFocusState(true);
        } else if (event->type() == QEvent::FocusOut && !holdsFocus()) {
            // The monitor's dismissal clears the state for presses outside; other focus moves
            // (Tab, another widget taking it) end it here. While another window is active or a
            // popup is open the edit stays its window's focus widget: the editing goes on.
            setFocusState(false);
        }
    }
    return false;
}

void AutomationTextField::paintEvent(QPaintEvent*) {
    const AppPalette& palette = appPaletteOf(this);
    const TextFieldColors colors = TextFieldColors::of(palette, m_focused, m_hovering);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, width(), TextFieldLayout::height);
    // The soft shadow: black at 3.5 %, 4 blur, 2 down, drawn as a few widening rings.
    const QRectF body = bounds.adjusted(0.5, 0.5, -0.5, -2.5);
    for (int ring = 3; ring >= 0; --ring) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.035 / 4)));
        painter.drawPath(
            fieldShape(body.translated(0, 2).adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5)));
    }
    painter.setBrush(palette.buttons.textFieldBackground);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(fieldShape(body));

    const TextFieldLayout layout = currentLayout();
    if (layout.leadingIcon && m_configuration.leadingSystemName) {
        paintSymbol(painter, *layout.leadingIcon, *m_configuration.leadingSystemName, colors.icon);
    }
    if (layout.clearButton) {
        paintSymbol(painter, *layout.clearButton, u"xmark.circle", colors.icon);
    }
    if (layout.accessoryIcon && m_configuration.accessorySystemName) {
        paintSymbol(painter, *layout.accessoryIcon, *m_configuration.accessorySystemName, colors.icon);
    }
}

void AutomationTextField::resizeEvent(QResizeEvent*) { relayout(); }

void AutomationTextField::mousePressEvent(QMouseEvent* event) {
    if (!TextFieldLayout::hits(width(), event->position())) {
        event->ignore();
        return;
    }
    const TextFieldLayout layout = currentLayout();
    if (layout.clearButton && layout.clearButton->contains(event->position())) {
        // Clearing leaves the focus as it was.
        m_edit->clear();
        emit cleared();
        return;
    }
    setFocused(true);
}

void AutomationTextField::enterEvent(QEnterEvent*) {
    m_hovering = true;
    update();
}

void AutomationTextField::leaveEvent(QEvent*) {
    m_hovering = false;
    update();
}

void AutomationTextField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        applyPalette();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace mivo
