#pragma once

#include "model/document/rule_component_value.h"
#include "platform/audio_system.h"
#include "ui/controls/value_binding.h"

#include <QWidget>
#include <functional>

namespace mivo {

class NativeMenuButton;
class RuleInlineTextLabel;
struct FloatingContextMenuItem;

/// Lists the output devices the picker offers, in the order shown.
using RuleAudioOutputDeviceSource = std::function<QList<AudioDevice>()>;

/// The output devices of `audio` as of its last change event: those with a uid and a name,
/// by name (locale-aware) and then uid. Empty while no sound server answers.
QList<AudioDevice> ruleAudioOutputDevices(const AudioSystem& audio);

/// The drop-down of a parameter naming an audio output device. A choice stores the device's uid
/// and name, so the rule keeps its device when the list changes and can name it while it is
/// absent. The list is read when the picker is shown and whenever the application becomes
/// active; until then the menu holds only "No Audio Output Devices Available".
class RuleInlineAudioOutputDevicePicker final : public QWidget {
    Q_OBJECT
public:
    RuleInlineAudioOutputDevicePicker(QString placeholder, ValueBinding<RuleComponentValue> value,
                                      RuleAudioOutputDeviceSource devices, QWidget* parent = nullptr);

    /// Reads the device list again.
    void refreshDevices();
    /// Redraws from the stored value.
    void refresh();
    QString displayText() const;
    QList<FloatingContextMenuItem> menuItems() const;
    const QList<AudioDevice>& devices() const { return m_devices; }
    RuleInlineTextLabel* titleLabel() const { return m_label; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_placeholder;
    ValueBinding<RuleComponentValue> m_value;
    RuleAudioOutputDeviceSource m_source;
    QList<AudioDevice> m_devices;
    RuleInlineTextLabel* m_label;
    NativeMenuButton* m_button;
};

} // namespace mivo
