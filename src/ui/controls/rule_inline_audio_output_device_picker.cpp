#include "ui/controls/rule_inline_audio_output_device_picker.h"

#include "model/configurations/rule_audio_output_device_selection.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <QGuiApplication>

namespace mivo {

QList<AudioDevice> ruleAudioOutputDevices(const AudioSystem& audio) {
    const std::optional<AudioState> state = audio.state();
    if (!state) {
        return {};
    }
    QList<AudioDevice> devices;
    for (const AudioDevice& device : state->outputDevices) {
        if (!device.uid.isEmpty() && !device.name.trimmed().isEmpty()) {
            devices.append(device);
        }
    }
    std::stable_sort(devices.begin(), devices.end(), [](const AudioDevice& a, const AudioDevice& b) {
        const int byName = QString::localeAwareCompare(a.name, b.name);
        return byName != 0 ? byName < 0 : a.uid < b.uid;
    });
    return devices;
}

RuleInlineAudioOutputDevicePicker::RuleInlineAudioOutputDevicePicker(QString placeholder,
                                                                     ValueBinding<RuleComponentValue> value,
                                                                     RuleAudioOutputDeviceSource devices,
                                                                     QWidget* parent)
    : QWidget(parent)
    , m_placeholder(std::move(placeholder))
    , m_value(std::move(value))
    , m_source(std::move(devices))
    , m_label(new RuleInlineTextLabel) {
    m_button = installRuleInlinePullDownMenu(*this, m_label);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            refreshDevices();
        }
    });
    refresh();
}

void RuleInlineAudioOutputDevicePicker::refreshDevices() {
    m_devices = m_source ? m_source() : QList<AudioDevice>();
    refresh();
}

QString RuleInlineAudioOutputDevicePicker::displayText() const {
    if (const auto selection = audioOutputDeviceSelection(m_value.get())) {
        return selection->name.isEmpty() ? QStringLiteral("Audio Output Device") : selection->name;
    }
    return m_placeholder;
}

QList<FloatingContextMenuItem> RuleInlineAudioOutputDevicePicker::menuItems() const {
    if (m_devices.isEmpty()) {
        return {ruleInlineDisabledMenuItem(appUIText(QStringLiteral("No Audio Output Devices Available")))};
    }
    const auto selection = audioOutputDeviceSelection(m_value.get());
    QList<FloatingContextMenuItem> items;
    auto* self = const_cast<RuleInlineAudioOutputDevicePicker*>(this);
    for (const AudioDevice& device : m_devices) {
        items.append(ruleInlinePickerMenuItem(
            device.name, selection && selection->matches(device.uid), [self, device] {
                if (device.uid.isEmpty()) {
                    return;
                }
                self->m_value.set(audioOutputDeviceSelectionValue(device.uid, device.name));
                QMetaObject::invokeMethod(self, &RuleInlineAudioOutputDevicePicker::refresh,
                                          Qt::QueuedConnection);
            }));
    }
    return items;
}

void RuleInlineAudioOutputDevicePicker::refresh() {
    const QString text = displayText();
    const AppPalette palette = appPaletteOf(this);
    m_label->setText(text);
    m_label->setColor(audioOutputDeviceSelection(m_value.get()) ? palette.activeForeground
                                                                : palette.inlineControl.inactiveForeground);
    setToolTip(text);
    m_button->setItems(menuItems());
}

void RuleInlineAudioOutputDevicePicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshDevices();
}

bool RuleInlineAudioOutputDevicePicker::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        refresh();
    }
    return QWidget::event(event);
}

} // namespace mivo
