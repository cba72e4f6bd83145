#include "ui/controls/rule_inline_modifier_picker.h"

#include "ui/controls/rule_inline_control_shell.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace mivo {

const QList<RuleInlineModifierChip>& ruleInlineModifierChips() {
    static const QList<RuleInlineModifierChip> chips = [] {
        QList<RuleInlineModifierChip> result;
        for (const KeyModifierName& name : KeyCodes::modifierNames()) {
            result.append({RuleHotkey::Modifiers::Member(name.modifier), name.name, name.spokenName});
        }
        return result;
    }();
    return chips;
}

namespace {

constexpr qreal kChipPadding = 6;
constexpr qreal kChipSpacing = 2;

/// One painted chip: the key's name, filled while selected.
class ModifierChip final : public QWidget {
public:
    ModifierChip(const RuleInlineModifierChip& chip, std::function<void()> action)
        : m_chip(chip)
        , m_action(std::move(action)) {
        setFont(ruleInlineControlFont());
        setToolTip(chip.help);
        setAccessibleName(chip.help);
        const QFontMetricsF metrics(font());
        setFixedSize(int(std::ceil(metrics.horizontalAdvance(chip.text) + 2 * kChipPadding)),
                     RuleInlineControlMetrics::height);
    }

    void setSelected(bool selected) {
        m_selected = selected;
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = appPaletteOf(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? palette.activeForeground : palette.inlineControl.background);
        painter.drawRoundedRect(QRectF(rect()), RuleInlineControlMetrics::cornerRadius,
                                RuleInlineControlMetrics::cornerRadius);
        painter.setPen(m_selected ? QColor(Qt::white) : palette.activeForeground);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, m_chip.text);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_action();
        }
    }

private:
    RuleInlineModifierChip m_chip;
    std::function<void()> m_action;
    bool m_selected = false;
};

} // namespace

RuleInlineModifierPicker::RuleInlineModifierPicker(ValueBinding<QString> value, QWidget* parent)
    : QWidget(parent)
    , m_value(std::move(value)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(kChipSpacing));
    for (const RuleInlineModifierChip& chip : ruleInlineModifierChips()) {
        auto* view = new ModifierChip(chip, [this, member = chip.member] { toggle(member); });
        layout->addWidget(view);
        m_chips.append(view);
    }
    setAccessibleName(appUIText(QStringLiteral("Keys held during mouse click")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void RuleInlineModifierPicker::refresh() {
    m_shown = RuleHotkey::Modifiers::fromText(m_value.get());
    for (int i = 0; i < m_chips.size(); ++i) {
        static_cast<ModifierChip*>(m_chips[i])->setSelected(isSelected(ruleInlineModifierChips()[i].member));
    }
    setAccessibleDescription(accessibilityValue());
}

bool RuleInlineModifierPicker::isSelected(RuleHotkey::Modifiers::Member member) const {
    return m_shown.contains({member});
}

void RuleInlineModifierPicker::toggle(RuleHotkey::Modifiers::Member member) {
    // The chip acts on what it showed; the set itself is read afresh.
    RuleHotkey::Modifiers modifiers = RuleHotkey::Modifiers::fromText(m_value.get());
    if (!isSelected(member)) {
        modifiers.insert({member});
    } else {
        modifiers.remove({member});
    }
    m_value.set(modifiers.names().join(QLatin1Char(',')));
    refresh();
}

QString RuleInlineModifierPicker::accessibilityValue() const {
    if (m_shown.isEmpty()) {
        return QStringLiteral("None");
    }
    QStringList names;
    for (const RuleInlineModifierChip& chip : ruleInlineModifierChips()) {
        if (m_shown.contains({chip.member})) {
            names.append(chip.help);
        }
    }
    return names.join(QStringLiteral(", "));
}

} // namespace mivo
