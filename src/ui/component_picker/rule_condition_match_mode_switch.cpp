#include "ui/component_picker/rule_condition_match_mode_switch.h"

#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace mivo {

namespace {

constexpr qreal kInset = 2;
constexpr qreal kCornerRadius = 5;

} // namespace

const QEasingCurve& RuleConditionMatchModeSwitch::animationCurve() {
    static const QEasingCurve curve = [] {
        QEasingCurve easeInOut(QEasingCurve::BezierSpline);
        easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return easeInOut;
    }();
    return curve;
}

RuleConditionMatchModeSwitch::RuleConditionMatchModeSwitch(RuleConditionMatchMode mode, QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_position(mode == RuleConditionMatchMode::or_ ? 1 : 0) {
    setFixedSize(80, 21);
    setAccessibleName(appUIText(QStringLiteral("Condition logic")));
    m_animation.setDuration(animationMilliseconds);
    m_animation.setEasingCurve(animationCurve());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
}

void RuleConditionMatchModeSwitch::setMode(RuleConditionMatchMode mode, bool animated) {
    const qreal target = mode == RuleConditionMatchMode::or_ ? 1 : 0;
    m_mode = mode;
    m_animation.stop();
    if (animated && m_position != target) {
        m_animation.setStartValue(m_position);
        m_animation.setEndValue(target);
        m_animation.start();
    } else {
        m_position = target;
    }
    update();
}

void RuleConditionMatchModeSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = appPaletteOf(this);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(palette.border, 0.66), 1));
    painter.setBrush(withOpacity(palette.secondaryText, 0.07));
    painter.drawRoundedRect(frame, kCornerRadius, kCornerRadius);

    const QRectF inner = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    const qreal half = inner.width() / 2;
    const QRectF indicator(inner.left() + half * m_position, inner.top(), half, inner.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.09)));
    painter.drawRoundedRect(indicator.translated(0, 1), kCornerRadius, kCornerRadius);
    painter.setBrush(palette.cardBackground);
    painter.drawRoundedRect(indicator, kCornerRadius, kCornerRadius);

    painter.setFont(systemFont(11, QFont::Medium));
    const auto drawHalf = [&](RuleConditionMatchMode mode, QRectF area) {
        painter.setPen(mode == m_mode ? palette.conditionMatchModeActiveForeground
                                      : palette.conditionMatchModeInactiveForeground);
        painter.drawText(area.translated(0, 0.5), Qt::AlignCenter, storedString(mode).toUpper());
    };
    drawHalf(RuleConditionMatchMode::and_, QRectF(inner.left(), inner.top(), half, inner.height()));
    drawHalf(RuleConditionMatchMode::or_, QRectF(inner.left() + half, inner.top(), half, inner.height()));
}

void RuleConditionMatchModeSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    const RuleConditionMatchMode clicked =
        event->position().x() < width() / 2.0 ? RuleConditionMatchMode::and_ : RuleConditionMatchMode::or_;
    if (clicked != m_mode && select) {
        select(clicked);
    }
}

RuleConditionMatchModeTipText::RuleConditionMatchModeTipText(RuleConditionMatchMode mode, QWidget* parent)
    : QWidget(parent)
    , m_switch(new RuleConditionMatchModeSwitch(mode, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const QString& english : {QStringLiteral("Conditions use"), QStringLiteral("logic.")}) {
        auto* label = new QLabel(appUIText(english), this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(systemFont(12.5, QFont::Medium));
        layout->addWidget(label);
        if (layout->count() == 1) {
            // The switch keeps 2 more points before "logic.".
            auto* padded = new QWidget(this);
            auto* paddedLayout = new QHBoxLayout(padded);
            paddedLayout->setContentsMargins(0, 0, 2, 0);
            m_switch->setParent(padded);
            paddedLayout->addWidget(m_switch);
            layout->addWidget(padded);
        }
    }
    layout->addStretch(1);
    applyPalette();
}

bool RuleConditionMatchModeTipText::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applyPalette();
    }
    return QWidget::event(event);
}

void RuleConditionMatchModeTipText::applyPalette() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, appPaletteOf(this).bodyTextColor);
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setPalette(colours);
    }
}

} // namespace mivo
