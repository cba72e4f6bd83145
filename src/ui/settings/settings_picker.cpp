#include "ui/settings/settings_picker.h"

#include "ui/settings/settings_layout.h"
#include "widgets/controls/native_menu_button.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>

namespace mivo {

namespace {

constexpr int kPickerHeight = 24;

/// The label: the chosen text and a chevron on a rounded field that hugs them at the
/// trailing edge.
class PickerLabel final : public QWidget {
public:
    explicit PickerLabel(const SettingsPicker& picker)
        : m_picker(picker) {
        setFont(systemFont(13));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppPalette palette = appPaletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(font());
        const qreal chevron = 9;
        const qreal padding = 8;
        const qreal maximumText = width() - 2 * padding - chevron - 6;
        const QString text = metrics.elidedText(m_picker.selectedTitle(), Qt::ElideRight, maximumText);
        const qreal fieldWidth = metrics.horizontalAdvance(text) + 2 * padding + chevron + 6;
        const QRectF field(width() - fieldWidth, 0.5, fieldWidth - 0.5, height() - 1);
        const bool hovering = NativeMenuButton::isHovering(this);
        painter.setPen(QPen(palette.border, 1));
        painter.setBrush(hovering ? palette.inlineControl.hoverOverlay : palette.controlBackground);
        painter.drawRoundedRect(field, 6, 6);
        painter.setPen(palette.primaryText);
        painter.setFont(font());
        painter.drawText(QRectF(field.left() + padding, 0, maximumText, height()),
                         Qt::AlignLeading | Qt::AlignVCenter, text);
        paintSymbol(painter,
                    QRectF(field.right() - padding - chevron, (height() - chevron) / 2, chevron, chevron),
                    u"chevron.down", palette.secondaryText);
    }

private:
    const SettingsPicker& m_picker;
};

} // namespace

SettingsPicker::SettingsPicker(QList<Option> options, std::function<void(const QString&)> onChoose,
                               QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_onChoose(std::move(onChoose)) {
    setFixedSize(int(SettingsLayoutMetrics::pickerWidth), kPickerHeight);
    m_label = new PickerLabel(*this);
    m_button = new NativeMenuButton({}, NativeMenuPresentationAnchor::controlLeading,
                                    NativeMenuButtonHoverRegion::entireControl(), m_label, this);
    m_button->setGeometry(rect());
    connect(m_button, &NativeMenuButton::hoveringChanged, m_label, qOverload<>(&QWidget::update));
    m_button->setItems(menuItems());
}

QSize SettingsPicker::sizeHint() const { return {int(SettingsLayoutMetrics::pickerWidth), kPickerHeight}; }

void SettingsPicker::setSelectedValue(std::optional<QString> value) {
    m_selected = std::move(value);
    m_button->setItems(menuItems());
    m_label->update();
}

QString SettingsPicker::selectedTitle() const {
    for (const Option& option : m_options) {
        if (m_selected == option.value) {
            return option.title;
        }
    }
    return {};
}

QList<FloatingContextMenuItem> SettingsPicker::menuItems() const {
    QList<FloatingContextMenuItem> items;
    for (const Option& option : m_options) {
        FloatingContextMenuItem item;
        item.title = option.title;
        item.isSelected = m_selected == option.value;
        item.action = [onChoose = m_onChoose, value = option.value] {
            if (onChoose) {
                onChoose(value);
            }
        };
        items.append(std::move(item));
    }
    return items;
}

} // namespace mivo
