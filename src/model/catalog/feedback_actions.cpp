#include "model/catalog/feedback_actions.h"

#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_text_composition.h"

namespace mivo {

using namespace Qt::StringLiterals;

const RuleComponentValue& defaultShowContentValue() {
    static const RuleComponentValue value = RuleComponentValue::dictionary({
        {u"type"_s, RuleComponentValue::string(u"text"_s)},
        {u"payload"_s, RuleTextComposition::defaultComponentValue()},
    });
    return value;
}

namespace {

RuleParameterDefinition checkbox(const QString& id, const QString& title, bool isRequired,
                                 bool defaultValue) {
    return withDefaultValue(definedParameter(id, title, RuleValueSchema::boolean(), isRequired),
                            RuleComponentValue::boolean(defaultValue));
}

RuleParameterDefinition titleParameter() {
    return textCompositionParameter(u"title"_s, u"Title"_s, RuleValueCardinality::single);
}

RuleParameterDefinition messageParameter() {
    return textCompositionParameter(u"content"_s, u"Message"_s, RuleValueCardinality::multiple);
}

RuleParameterDefinition stopsRuleWhenCancelledParameter() {
    return checkbox(u"stopsRuleWhenCancelled"_s, u"Stop this flow when cancelled"_s, false, true);
}

} // namespace

void appendFeedbackActions(QList<RuleComponentDefinition>& definitions) {
    const RuleComponentCategory feedback = RuleCategories::feedback();
    const RuleValueSchema showContent(RuleValueSchema::Init{.valueType = RuleValueType::dictionary,
                                                            .operators = QList{RuleValueOperator::exists},
                                                            .display = RuleValueDisplay::showContent});
    definitions.append(
        definedAction(feedback, 2,
                      {ActionKeys::feedbackShowTextOrImage,
                       u"Show Text or Image"_s,
                       u"Show text or an image in a Mivo panel without pausing the Rule."_s,
                       u"Show {content} in a Mivo panel, and {withStickyWindow}"_s,
                       {u"show"_s, u"content"_s, u"panel"_s, u"text"_s, u"image"_s}},
                      {withDefaultValue(definedParameter(u"content"_s, u"Text or Image"_s, showContent, true),
                                        defaultShowContentValue()),
                       checkbox(u"withStickyWindow"_s, u"Keep window on top"_s, false, false)}));
    definitions.append(definedAction(
        feedback, 1,
        {ActionKeys::feedbackShowNotification,
         u"Show Notification"_s,
         u"Show a desktop notification when Mivo is not the frontmost application."_s,
         u"Show a notification titled {title} with message {content}, and {sound}"_s,
         {u"show"_s, u"notification"_s, u"system"_s, u"title"_s, u"content"_s, u"sound"_s}},
        {titleParameter(), messageParameter(), checkbox(u"sound"_s, u"Play Sound"_s, true, false)},
        {RuleSystemPermissionRequirement::notifications}));
    definitions.append(definedAction(
        feedback, 4,
        {ActionKeys::feedbackShowConfirmation,
         u"Show Confirmation"_s,
         u"Pause the Rule and ask the user to cancel or continue. The response is available to later Conditions and Actions."_s,
         u"Show a confirmation titled {title} with message {content}, and {stopsRuleWhenCancelled}"_s,
         {u"show"_s, u"confirmation"_s, u"confirm"_s, u"cancel"_s, u"dialog"_s, u"alert"_s}},
        {titleParameter(), messageParameter(), stopsRuleWhenCancelledParameter()}));
    definitions.append(definedAction(
        feedback, 3,
        {ActionKeys::feedbackAskForInput,
         u"Ask for Input"_s,
         u"Pause the Rule and ask the user for text or a number. The entered value is available to later Conditions and Actions."_s,
         u"Ask for input titled {title} with message {content}, and {stopsRuleWhenCancelled}"_s,
         {u"ask"_s, u"input"_s, u"text"_s, u"number"_s, u"prompt"_s, u"dialog"_s}},
        {titleParameter(), messageParameter(), stopsRuleWhenCancelledParameter()}));
    definitions.append(
        definedAction(feedback, 5,
                      {ActionKeys::feedbackSpeakText,
                       u"Speak Text"_s,
                       u"Read text aloud using the installed system voice for the detected language."_s,
                       u"Speak {content}"_s,
                       {u"speak"_s, u"text"_s, u"voice"_s, u"speech"_s, u"read aloud"_s, u"tts"_s}},
                      {textCompositionParameter(u"content"_s, u"Text"_s, RuleValueCardinality::multiple)}));
}

} // namespace mivo
