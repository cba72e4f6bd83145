#pragma once

#include "ui/component_views/rule_special_action_editors.h"
#include "ui/component_views/rule_special_value_editors.h"

namespace mivo {

class RuleComponentInlineFlow;
class RuleInlineBooleanToggle;
class RuleInlineEnumPicker;

/// The bindings of the show-content action's editor over its "content" dictionary ({"type":
/// "text" | "image", "payload": …}) and "withStickyWindow". A real change of kind stores that
/// kind's default payload; choosing the shown kind changes nothing.
struct RuleShowContentEditing {
    RuleInstanceBinding instance;

    /// The stored "type"; "text" when there is none or no "content" dictionary (any other text
    /// is returned as stored).
    ValueBinding<QString> contentKind() const;
    bool isImageContent() const;
    /// The stored "payload", else `null`; writing stores {"type": the current kind, "payload"}.
    RuleValueBinding payloadBinding() const;
    /// "withStickyWindow", false when absent.
    RuleValueBinding stickyWindowBinding() const;
    /// Replaces "content" with {"type": "image" or "text", "payload": `payload`}.
    void storeContent(bool isImage, const RuleComponentValue& payload) const;

    static const RuleComponentValue& defaultTextPayload();
    static const RuleComponentValue& defaultImagePayload();
};

/// The title of the "withStickyWindow" parameter, "" when the definition has none.
QString stickyWindowTitle(const RuleComponentDefinition& definition);

/// The show-content action's card: "Show", the kind, the text or image, "in a Mivo panel, and",
/// the keep-on-top switch, and the permissions its variables need.
class RuleShowContentActionEditor final : public QWidget, public RuleInstanceEditorContent {
    Q_OBJECT
public:
    explicit RuleShowContentActionEditor(RuleSpecialActionEditorInputs inputs, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void refresh() override;

    RuleShowContentEditing editing() const { return {m_inputs.instance}; }
    RuleComponentInstanceItemView* card() const { return m_card; }
    RuleInlineEnumPicker* kindPicker() const { return m_kind; }
    RuleInlineBooleanToggle* stickyToggle() const { return m_sticky; }
    /// The text composition's editor while the content is a text, else nullptr.
    QWidget* textEditor() const { return m_text; }
    /// The image source's controls while the content is an image, else nullptr.
    const RuleImageValueControls* imageControls() const { return m_image.get(); }
    /// The texts of the sentence in order (lead-in, connecting text).
    QStringList sentenceTexts() const;

private:
    void rebuild();

    RuleSpecialActionEditorInputs m_inputs;
    RuleComponentInstanceItemView* m_card;
    RuleInlineEnumPicker* m_kind = nullptr;
    RuleInlineBooleanToggle* m_sticky = nullptr;
    QWidget* m_text = nullptr;
    std::unique_ptr<RuleImageValueControls> m_image;
    std::function<void()> m_refreshContent;
    bool m_shownImage = false;
    QList<RuleSystemPermissionRequirement> m_requirements;
};

} // namespace mivo
