#pragma once

#include "ui/application_picker/rule_application_catalog.h"
#include "ui/controls/rule_inline_audio_output_device_picker.h"
#include "ui/value_editing/rule_component_inline_editor_part.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class ApplicationIconCache;
class Clock;
class KeyboardGrab;
class NotificationHub;
class RuleApplicationDiscovery;
class RuleScreenPointSelectionController;
class RuleScreenRegionCaptureController;
class Screens;
class RuleShortcutCatalog;
class Settings;
class Workspace;

/// What the controls of a sentence need beyond their bindings. Whoever shows a sentence hands
/// these down; a control whose service is missing is drawn as an inert chip (tests of the
/// sentence itself leave most of them out).
struct RuleInlineControlServices {
    Clock* clock = nullptr;
    /// The application pickers: the workspace, the catalogue's discovery and the icons.
    const Workspace* workspace = nullptr;
    RuleApplicationDiscovery* applicationDiscovery = nullptr;
    ApplicationIconCache* applicationIcons = nullptr;
    /// The recent applications the pickers offer; none offers none.
    std::optional<RuleApplicationPickerRecents> applicationRecents;
    /// The hotkey and keystroke recorders.
    KeyboardGrab* keyboardGrab = nullptr;
    /// The Shortcut picker: the catalogue and the hub announcing its changes.
    RuleShortcutCatalog* shortcutCatalog = nullptr;
    NotificationHub* notifications = nullptr;
    /// The audio output device picker's list.
    RuleAudioOutputDeviceSource audioOutputDevices;
    /// The variable menus' recent variables.
    Settings* settings = nullptr;
    /// The screen pickers' list of screens.
    const Screens* screens = nullptr;
    /// "Capture Position…" of the point targets.
    RuleScreenPointSelectionController* pointSelection = nullptr;
    /// "Capture Area…" of the capture targets.
    RuleScreenRegionCaptureController* regionCapture = nullptr;

    bool hasApplicationPicker() const { return clock && workspace && applicationDiscovery; }
};

/// One control of a sentence and how to hand it fresh bindings after a rebuild.
struct RuleInlinePartSlot {
    RuleComponentInlineEditorPart part{};
    QWidget* widget = nullptr;
    std::function<void(const RuleComponentEditorPresentationContext&)> refresh{};
    /// Whether the widget still fits the rebuilt sentence while its part is unchanged; unset:
    /// always. A widget that no longer fits is replaced.
    std::function<bool(const RuleComponentEditorPresentationContext&)> keeps{};
};

/// Supplies the whole editor of a `component` part for some parameters, or nullptr.
using RuleInlineParameterEditorProvider = std::function<QWidget*(const RuleParameterDefinition&)>;

/// A generic value editor's widget and how to hand it a fresh binding.
struct RuleInlineValueEditorWidget {
    QWidget* widget = nullptr;
    std::function<void(const RuleValueBinding&)> refresh;
};

} // namespace mivo
