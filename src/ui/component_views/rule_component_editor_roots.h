#pragma once

#include "ui/component_views/rule_component_instance_editor_view.h"
#include "ui/component_views/rule_component_previews.h"

#include <QWidget>

namespace mivo {

/// What the node editor creates for each instance row (and its drag preview): the instance
/// editor with the host's values, the bindings passed on as bindings, so an edit made inside
/// reaches the host's instance at once. A host may pass constant bindings (a getter and a
/// setter that ignores writes): the editor then shows the instance and nothing changes. The
/// host's environment (palette, analytics context, undo grouping) reaches the editor unchanged.
class RuleComponentInstanceEditorRootView final : public QWidget {
    Q_OBJECT
public:
    RuleComponentInstanceEditorRootView(const RuleComponentViewServices& services,
                                        RuleComponentInstanceEditorInputs inputs, QWidget* parent = nullptr);

    /// New values from the host (the root keeps no copy of the instance).
    void setInputs(RuleComponentInstanceEditorInputs inputs);
    /// The host's instance changed: the editor shows it.
    void refresh();

    RuleComponentInstanceEditorView* editor() const { return m_editor; }

    /// Bindings over a fixed instance and no open picker, whose writes change nothing: the drag
    /// preview's.
    static RuleComponentInstanceEditorInputs constantInputs(RuleNodeKind nodeKind, RuleVariableScope scope,
                                                            RuleComponentInstance instance);

private:
    RuleComponentInstanceEditorView* m_editor;
};

/// What the canvas shows for each previewed instance of a node: the preview of the instance
/// with the host's presentation, at the environment's zoom.
class RuleBlockPreviewRootView final : public QWidget {
    Q_OBJECT
public:
    RuleBlockPreviewRootView(const RuleComponentViewServices& services, RuleComponentInstance instance,
                             RuleComponentPreviewPresentation presentation, QWidget* parent = nullptr);

    void setPreview(RuleComponentInstance instance, RuleComponentPreviewPresentation presentation);
    RuleSelectedBlockPreviewView* preview() const { return m_preview; }

private:
    RuleSelectedBlockPreviewView* m_preview;
};

} // namespace mivo
