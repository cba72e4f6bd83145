#pragma once

#include "ui/value_editing/composite/rule_window_geometry_editors.h"
#include "ui/value_editing/composite/rule_window_screen_inline_picker.h"
#include "ui/value_editing/composite/rule_window_target_editor.h"
#include "ui/value_editing/rule_inline_part_slot.h"

#include <QWidget>

namespace mivo {

class RuleInlineApplicationPicker;
class RuleInlineEnumPicker;
class RuleInlineTitledMenuButton;
class RuleInlineVariablePicker;
class RuleInlineVariantValueItemEditor;

/// The window target: the source menu with the application or window variable beside it, and
/// below, for an application, which of its windows. Built for one source; a sentence replaces it
/// when the source changes.
class RuleWindowTargetEditorWidget final : public QWidget {
    Q_OBJECT
public:
    RuleWindowTargetEditorWidget(const RuleWindowTargetInlineEditor& editor,
                                 const RuleInlineControlServices& services, QWidget* parent = nullptr);

    RuleWindowTargetSource source() const { return m_source; }
    void setEditor(const RuleWindowTargetInlineEditor& editor);
    RuleInlineEnumPicker* sourcePicker() const { return m_sourcePicker; }
    RuleInlineApplicationPicker* applicationPicker() const { return m_application; }
    RuleInlineVariablePicker* variablePicker() const { return m_variable; }
    RuleInlineEnumPicker* scopePicker() const { return m_scopePicker; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    RuleWindowTargetInlineEditor m_editor;
    RuleWindowTargetSource m_source;
    RuleInlineEnumPicker* m_sourcePicker = nullptr;
    RuleInlineApplicationPicker* m_application = nullptr;
    RuleInlineVariablePicker* m_variable = nullptr;
    RuleInlineEnumPicker* m_scopePicker = nullptr;
};

/// The width's and the height's editors side by side.
class RuleWindowSizeEditorWidget final : public QWidget {
    Q_OBJECT
public:
    RuleWindowSizeEditorWidget(const RuleWindowGeometryInlineEditor& editor,
                               const RuleInlineControlServices& services, QWidget* parent = nullptr);

    void setEditor(const RuleWindowGeometryInlineEditor& editor);
    RuleInlineVariantValueItemEditor* widthEditor() const { return m_width; }
    RuleInlineVariantValueItemEditor* heightEditor() const { return m_height; }

private:
    RuleInlineVariantValueItemEditor* m_width;
    RuleInlineVariantValueItemEditor* m_height;
};

/// The screen picker's menu form: the capture commands, then the connected screens, under the
/// chosen screen's name ("Screen" for none or one not connected).
class RuleWindowScreenMenuPickerWidget final : public QWidget {
    Q_OBJECT
public:
    RuleWindowScreenMenuPickerWidget(RuleValueBinding value, RuleWindowScreenCaptureCommands commands,
                                     const Screens& screens, RuleScreenRegionCaptureController* regionCapture,
                                     QWidget* parent = nullptr);

    /// Fresh bindings after the sentence is rebuilt; the screens are read again.
    void setValue(RuleValueBinding value, RuleWindowScreenCaptureCommands commands);
    /// The menu as it opens now.
    QList<FloatingContextMenuItem> menuItems() const;
    RuleInlineTitledMenuButton* button() const { return m_button; }

private:
    void refresh();

    RuleValueBinding m_value;
    RuleWindowScreenCaptureCommands m_commands;
    const Screens& m_screens;
    RuleScreenRegionCaptureController* m_regionCapture;
    RuleInlineTitledMenuButton* m_button;
};

/// The screen picker of a `screenPicker` parameter; no widget without the screens.
RuleInlinePartSlot makeWindowScreenSlot(const RuleComponentInlineEditorPart& part,
                                        const RuleComponentEditorPresentationContext& context,
                                        const RuleInlineControlServices& services);
/// The half-screen menu of a `windowPosition` parameter.
RuleInlinePartSlot makeWindowPositionSlot(const RuleComponentInlineEditorPart& part,
                                          const RuleComponentEditorPresentationContext& context,
                                          const RuleInlineControlServices& services);
/// The window target of a `windowTarget` parameter.
RuleInlinePartSlot makeWindowTargetSlot(const RuleComponentInlineEditorPart& part,
                                        const RuleComponentEditorPresentationContext& context,
                                        const RuleInlineControlServices& services);
/// The width and height of a `windowSize` parameter.
RuleInlinePartSlot makeWindowSizeSlot(const RuleComponentInlineEditorPart& part,
                                      const RuleComponentEditorPresentationContext& context,
                                      const RuleInlineControlServices& services);

} // namespace mivo
