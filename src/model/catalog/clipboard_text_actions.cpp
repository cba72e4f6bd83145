#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"
#include "model/catalog/image_capture_actions.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

using Permission = RuleSystemPermissionRequirement;

RuleParameterDefinition textContent(RuleValueCardinality cardinality = RuleValueCardinality::multiple) {
    return textCompositionParameter(u"content"_s, u"Text"_s, cardinality);
}

} // namespace

void appendClipboardActions(QList<RuleComponentDefinition>& definitions) {
    const RuleComponentCategory clipboard = RuleCategories::clipboard();
    const RuleComponentCategory text = RuleCategories::text();
    definitions.append(definedAction(
        clipboard, 1,
        {ActionKeys::clipboardSet,
         u"Set Clipboard to Text"_s,
         u"Put custom text and values from Variables on the clipboard. If the same text is already there, leave the clipboard unchanged."_s,
         u"Set clipboard to {content}"_s,
         {u"clipboard"_s, u"text"_s, u"variable"_s, u"content"_s}},
        {textContent()}));
    definitions.append(definedAction(
        clipboard, 2,
        {ActionKeys::clipboardSetImage,
         u"Set Clipboard to Image"_s,
         u"Put an image file, the first matching image in a folder, or an Image Variable on the clipboard."_s,
         u"Set clipboard to {image}"_s,
         {u"clipboard"_s, u"image"_s, u"picture"_s}},
        {sourceImageParameter(u"image"_s)}));
    definitions.append(
        definedAction(clipboard, 3,
                      {ActionKeys::clipboardPaste,
                       u"Paste Clipboard"_s,
                       u"Paste the current clipboard contents into the frontmost application."_s,
                       u"Paste clipboard contents"_s,
                       {u"clipboard"_s, u"paste"_s, u"focused"_s, u"application"_s}},
                      {}, {Permission::accessibility}));
    definitions.append(
        definedAction(text, 1,
                      {ActionKeys::textInsert,
                       u"Insert Text"_s,
                       u"Insert custom text and values from Variables into the frontmost application."_s,
                       u"Insert {content} into the frontmost application"_s,
                       {u"text"_s, u"insert"_s, u"type"_s, u"variable"_s, u"focused"_s, u"application"_s}},
                      {textContent()}, {Permission::accessibility}));
    definitions.append(definedAction(
        text, 2,
        {ActionKeys::textGetSelected,
         u"Get Selected Text"_s,
         u"Read the text selected in the frontmost application: the selection of its focused field, else the selection it holds. The clipboard is left as it is."_s,
         u"Get selected text"_s,
         {u"text"_s, u"selected"_s, u"selection"_s, u"accessibility"_s, u"focused"_s, u"clipboard"_s}},
        {}, {Permission::accessibility, Permission::automationSystemEvents}));
}

void appendTextProcessingActions(QList<RuleComponentDefinition>& definitions) {
    const RuleComponentCategory text = RuleCategories::text();
    definitions.append(definedAction(
        text, 4,
        {ActionKeys::textTranslate,
         u"Translate Text"_s,
         u"Translate text into a selected language using the Mivo translation Shortcut."_s,
         u"Translate {content} to {targetLanguage}"_s,
         {u"translate"_s, u"text"_s, u"language"_s, u"translation"_s}},
        {textContent(), withDefaultValue(definedParameter(u"targetLanguage"_s, u"Target Language"_s,
                                                          RuleValueSchema::language(), true),
                                         RuleComponentValue::string(u"en"_s))},
        {Permission::translationShortcut}));
    definitions.append(definedAction(
        text, 3,
        {ActionKeys::textTransform,
         u"Transform Text"_s,
         u"Apply a selected transformation to custom text or a Variable and make the result available to later steps."_s,
         u"Transform {source} using {transform}"_s,
         {u"text"_s, u"variable"_s, u"transform"_s, u"trim"_s, u"case"_s, u"encode"_s, u"decode"_s}},
        {textCompositionParameter(u"source"_s, u"Text"_s, RuleValueCardinality::single),
         withDefaultValue(
             definedParameter(u"transform"_s, u"Transform"_s, RuleValueSchema::textTransform(), true),
             RuleComponentValue::string(u"trim"_s))}));
}

} // namespace mivo
