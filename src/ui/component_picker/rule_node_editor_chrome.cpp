#include "ui/component_picker/rule_node_editor_chrome.h"

#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

namespace mivo {

namespace {

AppPalette paletteOf(const QWidget* widget) { return appPaletteOf(widget); }

} // namespace

RuleNodeEditorSectionDivider::RuleNodeEditorSectionDivider(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RuleNodeEditorSectionDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(paletteOf(this).secondaryText, 0.1));
}

AutomationPrimaryButton* makeRuleNodeEditorPrimaryButton(const QString& title, const QString& systemName,
                                                         std::function<void()> action,
                                                         std::optional<qreal> width, bool fillsWidth,
                                                         QWidget* parent) {
    AutomationPrimaryButtonConfiguration configuration;
    configuration.title = title;
    configuration.action = std::move(action);
    configuration.systemName = systemName;
    configuration.geometry.width = width;
    configuration.geometry.fillsWidth = fillsWidth;
    configuration.geometry.height = 26;
    configuration.geometry.horizontalPadding = 13;
    configuration.geometry.verticalPadding = 6;
    configuration.geometry.cornerRadius = 999;
    configuration.fontSize = 13.5;
    configuration.fontWeight = QFont::Medium;
    configuration.iconSize = 11.5;
    configuration.iconWeight = QFont::Normal;
    configuration.contentSpacing = 7;
    return new AutomationPrimaryButton(std::move(configuration), parent);
}

RuleNodeKindStyle RuleNodeKindStyle::of(RuleNodeKind kind, const AppPalette& palette) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return {QStringLiteral("bolt.fill"), palette.triggerForeground, palette.triggerBackground};
    case RuleNodeKind::condition:
        return {QStringLiteral("arrow.triangle.branch"), palette.conditionForeground,
                palette.conditionBackground};
    case RuleNodeKind::action:
        break;
    }
    return {QStringLiteral("arrow.up.right"), palette.actionForeground, palette.actionBackground};
}

RuleNodeEditorKindBadge::RuleNodeEditorKindBadge(RuleNodeKind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind) {
    setFixedSize(int(side), int(side));
}

void RuleNodeEditorKindBadge::setKind(RuleNodeKind kind) {
    m_kind = kind;
    update();
}

QSize RuleNodeEditorKindBadge::sizeHint() const { return QSize(int(side), int(side)); }

void RuleNodeEditorKindBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RuleNodeKindStyle style = RuleNodeKindStyle::of(m_kind, paletteOf(this));
    const QRectF circle(0.5, 0.5, side - 1, side - 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(style.background, 0.72));
    painter.drawEllipse(circle);
    // A 9-point semibold symbol, centred.
    paintSymbol(painter, QRectF((side - 9) / 2, (side - 9) / 2, 9, 9), style.symbolName,
                withOpacity(style.foreground, 0.72));
    painter.setPen(QPen(withOpacity(style.foreground, 0.12), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

class RuleNodeEditorDrawerShell::Overlay final : public QWidget {
public:
    explicit Overlay(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const AppPalette& palette = paletteOf(this);
        const QList<QColor>& colors = palette.chrome.drawerLeadingEdgeColors;
        const QRectF shade(2, 0, 12, height());
        if (!colors.isEmpty()) {
            QLinearGradient gradient(shade.topLeft(), shade.topRight());
            for (qsizetype i = 0; i < colors.size(); ++i) {
                gradient.setColorAt(colors.size() == 1 ? 0 : qreal(i) / qreal(colors.size() - 1), colors[i]);
            }
            painter.fillRect(shade, gradient);
        }
        painter.setPen(QPen(withOpacity(palette.border, 0.55), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillRect(QRectF(0, 0, width(), 1), withOpacity(palette.divider, 0.52));
    }
};

RuleNodeEditorDrawerShell::RuleNodeEditorDrawerShell(QWidget* parent)
    : QWidget(parent)
    , m_overlay(new Overlay(this)) {
    UiEnvironment::onChange(*this, [this] {
        update();
        m_overlay->update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void RuleNodeEditorDrawerShell::setContent(QWidget* content) {
    if (m_content && m_content != content) {
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
    m_overlay->raise();
}

void RuleNodeEditorDrawerShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), paletteOf(this).inspectorBackground);
}

void RuleNodeEditorDrawerShell::resizeEvent(QResizeEvent*) {
    if (m_content) {
        m_content->setGeometry(rect());
    }
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

RuleNodeEditorPickerHeader::RuleNodeEditorPickerHeader(Clock& clock, SupportEmailLink supportLink,
                                                       RuleNodeEditorPickerHeaderConfiguration configuration,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AutomationIconButtonConfiguration back;
    back.systemName = QStringLiteral("chevron.left");
    back.help = QStringLiteral("Back");
    back.usesSystemHelp = true;
    back.action = [this] {
        if (const auto action = m_configuration.back) {
            action();
        }
    };
    back.iconSize = 13;
    back.buttonSize = 24;
    m_back = new AutomationIconButton(std::move(back), this);

    FeedbackIconButtonConfiguration request;
    request.tooltipText = m_configuration.requestTooltip;
    request.title = m_configuration.requestTitle;
    request.iconSize = 13;
    request.buttonSize = 24;
    request.isTooltipEnabled = true;
    request.onClick = [this] {
        if (const auto action = m_configuration.requestClick) {
            action();
        }
    };
    m_request = new FeedbackIconButton(clock, std::move(request), std::move(supportLink), this);
    m_request->installEventFilter(this);

    auto* row = new QHBoxLayout(this);
    // 11 above, 6 below, 12 at the sides (the request button adds 2 of its own trailing).
    row->setContentsMargins(12, 11, 14, 6);
    row->setSpacing(8);
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_request, 0, Qt::AlignVCenter);
    // The title is painted between the two buttons.
    setMinimumHeight(30 + 11 + 6);
}

void RuleNodeEditorPickerHeader::setTitle(const QString& title) {
    m_configuration.title = title;
    update();
}

QSize RuleNodeEditorPickerHeader::sizeHint() const { return QSize(290, 11 + 30 + 6); }

bool RuleNodeEditorPickerHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_request && event->type() == QEvent::Enter && m_configuration.requestHover) {
        m_configuration.requestHover();
    }
    return QWidget::eventFilter(watched, event);
}

void RuleNodeEditorPickerHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AppPalette& palette = paletteOf(this);
    painter.fillRect(rect(), palette.inspectorBackground);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), withOpacity(palette.border, 0.7));
    const QFont font = systemFont(14, QFont::Medium);
    painter.setFont(font);
    painter.setPen(palette.secondaryText);
    const qreal left = m_back->geometry().right() + 1 + 8;
    const qreal right = m_request->geometry().left() - 8;
    const QRectF titleRect(left, m_back->geometry().top(), std::max<qreal>(0, right - left),
                           m_back->height());
    const QString shown =
        QFontMetricsF(font).elidedText(m_configuration.title, Qt::ElideRight, titleRect.width());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace mivo
