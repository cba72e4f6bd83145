#include "ui/component_views/rule_show_content_action_editor.h"

#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_text_composition.h"
#include "model/presentation/referenced_variables.h"
#include "ui/component_views/rule_special_value_editors.h"
#include "ui/controls/rule_component_inline_flow.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/rule_component_inline_description.h"
#include "ui/value_editing/rule_component_value_projections.h"
#include "ui/value_editing/rule_inline_part_widgets.h"

#include <QBoxLayout>
#include <QLabel>

namespace mivo {

namespace {

const QString kContent = QStringLiteral("content");
const QString kSticky = QStringLiteral("withStickyWindow");
const QString kType = QStringLiteral("type");
const QString kPayload = QStringLiteral("payload");
const QString kText = QStringLiteral("text");
const QString kImage = QStringLiteral("image");

const RuleComponentValue::Dictionary* contentDictionary(const RuleComponentInstance& instance) {
    const auto found = instance.configuration.values.find(kContent);
    return found == instance.configuration.values.end() ? nullptr : found->second.asDictionary();
}

RuleValueOption kindOption(bool image) {
    return image ? RuleValueOption{kImage, QStringLiteral("Image"), std::nullopt, QStringLiteral("image")}
                 : RuleValueOption{kText, QStringLiteral("Text"), std::nullopt, QStringLiteral("text")};
}

} // namespace

ValueBinding<QString> RuleShowContentEditing::contentKind() const {
    const RuleShowContentEditing editing = *this;
    return {[editing] {
                const RuleComponentInstance current = editing.instance.get();
                if (const auto* content = contentDictionary(current)) {
                    const auto type = content->find(kType);
                    if (type != content->end() && type->second.asString()) {
                        return *type->second.asString();
                    }
                }
                return kText;
            },
            [editing](const QString& kind) {
                const bool isImage = editing.isImageContent();
                if (kind == kImage && !isImage) {
                    editing.storeContent(true, defaultImagePayload());
                } else if (kind == kText && isImage) {
                    editing.storeContent(false, defaultTextPayload());
                }
            }};
}

bool RuleShowContentEditing::isImageContent() const { return contentKind().get() == kImage; }

RuleValueBinding RuleShowContentEditing::payloadBinding() const {
    const RuleShowContentEditing editing = *this;
    return {[editing] {
                const RuleComponentInstance current = editing.instance.get();
                if (const auto* content = contentDictionary(current)) {
                    const auto payload = content->find(kPayload);
                    if (payload != content->end()) {
                        return payload->second;
                    }
                }
                return RuleComponentValue::null();
            },
            [editing](const RuleComponentValue& payload) {
                editing.storeContent(editing.isImageContent(), payload);
            }};
}

RuleValueBinding RuleShowContentEditing::stickyWindowBinding() const {
    const RuleInstanceBinding bound = instance;
    return {[bound] {
                const RuleComponentInstance current = bound.get();
                const auto found = current.configuration.values.find(kSticky);
                return found == current.configuration.values.end() ? RuleComponentValue::boolean(false)
                                                                   : found->second;
            },
            [bound](const RuleComponentValue& value) {
                RuleComponentInstance next = bound.get();
                next.configuration.values[kSticky] = value;
                bound.set(std::move(next));
            }};
}

void RuleShowContentEditing::storeContent(bool isImage, const RuleComponentValue& payload) const {
    RuleComponentInstance next = instance.get();
    next.configuration.values[kContent] = RuleComponentValue::dictionary(
        {{kType, RuleComponentValue::string(isImage ? kImage : kText)}, {kPayload, payload}});
    instance.set(std::move(next));
}

const RuleComponentValue& RuleShowContentEditing::defaultTextPayload() {
    static const RuleComponentValue payload =
        RuleComponentValue::array({RuleTextFragment::defaultComponentValue()});
    return payload;
}

const RuleComponentValue& RuleShowContentEditing::defaultImagePayload() {
    return RuleImageSourceConfiguration::defaultComponentValue();
}

QString stickyWindowTitle(const RuleComponentDefinition& definition) {
    return definitionParameterTitle(definition, kSticky);
}

RuleShowContentActionEditor::RuleShowContentActionEditor(RuleSpecialActionEditorInputs inputs,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs)) {
    m_card = addSpecialEditorCard(*this, m_inputs);
    rebuild();
}

QStringList RuleShowContentActionEditor::sentenceTexts() const {
    QStringList texts;
    for (const QLabel* label :
         m_card->description()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        texts << label->text();
    }
    return texts;
}

void RuleShowContentActionEditor::rebuild() {
    const RuleShowContentEditing editing = this->editing();
    m_shownImage = editing.isImageContent();
    const QList<RuleComponentDescriptionSegment> segments = summarySegments(m_inputs.definition);

    auto* description = new QWidget;
    auto* flow = new RuleComponentInlineFlow(5, 4, description);
    flow->addPiece(
        new RuleInlineWordLabel(RuleComponentDescriptionSegment::textPiece(0, segments), description));
    m_kind = new RuleInlineEnumPicker({kindOption(m_shownImage).localizedSentenceTitle(),
                                       {{kText, QStringLiteral("Text")}, {kImage, QStringLiteral("Image")}},
                                       std::nullopt,
                                       true,
                                       std::nullopt},
                                      editing.contentKind(), description);
    flow->addPiece(m_kind);
    m_text = nullptr;
    m_image.reset();
    m_refreshContent = {};
    if (m_shownImage) {
        m_image = std::make_unique<RuleImageValueControls>(
            m_inputs.instance, m_inputs.definition.title, kContent, editing.payloadBinding(),
            m_inputs.variableScope, QStringLiteral("from the"), m_inputs.services.inlineControls);
        for (const RuleInlinePartSlot& slot : m_image->partSlots()) {
            slot.widget->setParent(description);
            flow->addPiece(slot.widget, sentencePieceFlags(slot.part));
        }
    } else {
        const RuleInlineValueEditorWidget text =
            makeTextCompositionEditor(editing.payloadBinding(), m_inputs.variableScope,
                                      QStringLiteral("Text"), m_inputs.services.inlineControls);
        m_text = text.widget;
        m_text->setParent(description);
        flow->addPiece(m_text);
        m_refreshContent = [refresh = text.refresh, editing] {
            refresh(editing.payloadBinding());
        };
    }
    flow->addPiece(
        new RuleInlineWordLabel(RuleComponentDescriptionSegment::textPiece(1, segments), description));
    m_sticky = new RuleInlineBooleanToggle(stickyWindowTitle(m_inputs.definition),
                                           booleanValue(editing.stickyWindowBinding()), description);
    flow->addPiece(m_sticky);
    m_card->setDescription(description);

    m_requirements = variableRequiredPermissions(&m_inputs.variableScope, m_inputs.definition,
                                                 m_inputs.instance.get().configuration.values);
    m_card->setFooter(makePermissionFooter(m_inputs.services, m_requirements), permissionFooterRaise);
}

void RuleShowContentActionEditor::refresh() {
    m_card->refresh();
    const RuleShowContentEditing editing = this->editing();
    const auto requirements = variableRequiredPermissions(&m_inputs.variableScope, m_inputs.definition,
                                                          m_inputs.instance.get().configuration.values);
    if (editing.isImageContent() != m_shownImage || requirements != m_requirements ||
        (m_image && !m_image->refresh())) {
        rebuild();
        return;
    }
    if (m_refreshContent) {
        m_refreshContent();
    }
    m_kind->setConfiguration({kindOption(m_shownImage).localizedSentenceTitle(),
                              {{kText, QStringLiteral("Text")}, {kImage, QStringLiteral("Image")}},
                              std::nullopt,
                              true,
                              std::nullopt});
    m_kind->refresh();
    m_sticky->refresh();
}

} // namespace mivo
