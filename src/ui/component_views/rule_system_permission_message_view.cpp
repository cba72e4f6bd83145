#include "ui/component_views/rule_system_permission_message_view.h"

#include "ui/controls/rule_component_inline_flow.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace mivo {

namespace {

constexpr qreal kPieceHeight = 18;

QFont messageFont() { return systemFont(12); }

/// A run of words in the secondary text colour.
class PermissionMessageWords final : public QWidget {
public:
    PermissionMessageWords(QString text, QWidget* parent)
        : QWidget(parent)
        , m_text(std::move(text)) {}

    QSize sizeHint() const override {
        return QSize(int(std::ceil(QFontMetricsF(messageFont()).horizontalAdvance(m_text))),
                     int(kPieceHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(messageFont());
        painter.setPen(appPaletteOf(this).secondaryText);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

} // namespace

QString permissionTokenTitle(RuleSystemPermissionRequirement requirement) {
    switch (requirement) {
    case RuleSystemPermissionRequirement::accessibility:
        return QStringLiteral("Accessibility");
    case RuleSystemPermissionRequirement::bluetooth:
        return QStringLiteral("Bluetooth");
    case RuleSystemPermissionRequirement::launchAtLogin:
        return QStringLiteral("Launch at Login");
    case RuleSystemPermissionRequirement::notifications:
        return QStringLiteral("Notifications");
    case RuleSystemPermissionRequirement::screenRecording:
        return QStringLiteral("Screen Recording");
    case RuleSystemPermissionRequirement::automationSystemEvents:
        return QStringLiteral("Automation");
    case RuleSystemPermissionRequirement::automationGoogleChrome:
        return QStringLiteral("Browser Extension");
    case RuleSystemPermissionRequirement::automationSafari:
        return QStringLiteral("Safari Automation");
    case RuleSystemPermissionRequirement::translationShortcut:
        break;
    }
    return QStringLiteral("Translation Shortcut");
}

QColor permissionTokenColor() { return QColor(42, 145, 82); }

QList<RulePermissionMessagePiece> permissionMessagePieces(const QList<RuleSystemPermissionState>& states) {
    using Kind = RulePermissionMessagePiece::Kind;
    if (states.size() == 1 &&
        states.first().requirement == RuleSystemPermissionRequirement::translationShortcut) {
        return {{Kind::words, QStringLiteral("Install")},
                {Kind::token, QStringLiteral("Translation Shortcut")},
                {Kind::words, QStringLiteral("and choose")},
                {Kind::token, QStringLiteral("Always Allow")},
                {Kind::words, QStringLiteral("on first run.")}};
    }
    QList<RulePermissionMessagePiece> pieces{{Kind::words, QStringLiteral("Needs")}};
    for (const RuleSystemPermissionState& state : states) {
        pieces.append({Kind::token, permissionTokenTitle(state.requirement)});
    }
    pieces.append(
        {Kind::words, states.size() == 1 ? QStringLiteral("permission") : QStringLiteral("permissions")});
    return pieces;
}

RulePermissionNameToken::RulePermissionNameToken(QString title, QColor foreground, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_foreground(foreground) {
    setToolTip(QString());
}

QSize RulePermissionNameToken::sizeHint() const {
    return QSize(int(std::ceil(QFontMetricsF(messageFont()).horizontalAdvance(m_title) + 10)),
                 int(kPieceHeight));
}

void RulePermissionNameToken::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, 9, 9);
    painter.fillPath(path, withOpacity(m_foreground, 0.085));
    QPen pen(withOpacity(m_foreground, 0.18), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
    painter.setFont(messageFont());
    painter.setPen(withOpacity(m_foreground, 0.96));
    painter.drawText(QRectF(rect()).adjusted(5, 0, -5, 0), Qt::AlignCenter | Qt::TextSingleLine, m_title);
}

RuleSystemPermissionMessageView::RuleSystemPermissionMessageView(QList<RuleSystemPermissionState> states,
                                                                 QWidget* parent)
    : QWidget(parent)
    , m_flow(new RuleComponentInlineFlow(4, 2, this)) {
    UiEnvironment::onChange(*this, [this] {
        update();
        for (QWidget* child : findChildren<QWidget*>()) {
            child->update();
        }
    });
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setPermissionStates(std::move(states));
}

void RuleSystemPermissionMessageView::setPermissionStates(QList<RuleSystemPermissionState> states) {
    m_states = std::move(states);
    rebuild();
}

void RuleSystemPermissionMessageView::rebuild() {
    m_flow->clearPieces();
    m_pieces = permissionMessagePieces(m_states);
    for (const RulePermissionMessagePiece& piece : m_pieces) {
        QWidget* widget =
            piece.kind == RulePermissionMessagePiece::Kind::token
                ? static_cast<QWidget*>(new RulePermissionNameToken(piece.text, permissionTokenColor()))
                : new PermissionMessageWords(piece.text, nullptr);
        m_flow->addPiece(widget);
    }
    updateGeometry();
}

} // namespace mivo
