#include "ui/component_views/rule_picker_group_icon.h"

#include "widgets/theme/symbols.h"

#include <QPainter>
#include <utility>

namespace mivo {

namespace {

using Entry = std::pair<const char*, const char*>;

// By the component's own kind; categories compared exactly (case and spaces count).
constexpr Entry triggerSymbols[] = {
    {"Application & Window", "macwindow"},
    {"App & Window", "macwindow"},
    {"Clipboard", "doc.on.clipboard"},
    {"Device", "desktopcomputer"},
    {"File", "folder"},
    {"Input", "keyboard"},
    {"Manual", "hand.tap"},
    {"Remote", "network"},
    {"Schedule", "clock"},
    {"Script", "terminal"},
    {"Scripting", "terminal"},
    {"System", "gearshape"},
    {"Time", "clock"},
};
constexpr Entry conditionSymbols[] = {{"Logic", "arrow.triangle.branch"}};
constexpr Entry actionSymbols[] = {
    {"Applications", "app"},
    {"Windows", "macwindow"},
    {"Desktops", "square.grid.2x2"},
    {"Files", "folder"},
    {"Scripting", "terminal"},
    {"App Integrations", "puzzlepiece.extension"},
    {"Clipboard", "doc.on.clipboard"},
    {"Control", "flowchart"},
    {"Feedback", "bell"},
    {"Images and Screen Capture", "photo"},
    {"System Control", "gearshape"},
    {"Text", "textformat"},
    {"Variables", "x.square"},
    {"Web and Network", "network"},
};

template <std::size_t N> std::optional<QString> lookUp(const Entry (&table)[N], const QString& category) {
    for (const Entry& entry : table) {
        if (category == QLatin1String(entry.first)) {
            return QString::fromLatin1(entry.second);
        }
    }
    return std::nullopt;
}

} // namespace

RulePickerGroupIcon::RulePickerGroupIcon(QString systemName, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_systemName(std::move(systemName))
    , m_color(color) {
    setFixedSize(sizeHint());
}

std::optional<QString> RulePickerGroupIcon::systemImageName(const RuleComponentDefinition& definition,
                                                            const std::optional<QString>& fallback) {
    const QString& category = definition.category.rawValue;
    std::optional<QString> symbol;
    switch (definition.kind) {
    case RuleComponentKind::trigger:
        symbol = lookUp(triggerSymbols, category);
        break;
    case RuleComponentKind::condition:
        symbol = lookUp(conditionSymbols, category);
        break;
    case RuleComponentKind::action:
        symbol = lookUp(actionSymbols, category);
        break;
    }
    return symbol ? symbol : fallback;
}

void RulePickerGroupIcon::setSystemName(const QString& systemName) {
    m_systemName = systemName;
    update();
}

void RulePickerGroupIcon::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize RulePickerGroupIcon::sizeHint() const { return QSize(4 + 12, 12); }

void RulePickerGroupIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 13-point symbol overflows its 12-point frame evenly; the frame does not clip.
    paintSymbol(painter, QRectF(4 - 0.5, -0.5, 13, 13), m_systemName, m_color);
}

} // namespace mivo
