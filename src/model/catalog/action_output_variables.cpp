#include "model/catalog/action_output_variables.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/trigger_output_variables.h"
#include "model/catalog/variable_definition_builders.h"
#include "model/configurations/set_custom_variable_value_type.h"

#include <QLoggingCategory>

namespace mivo {

using namespace Qt::StringLiterals;
using detail::definedVariable;

namespace {

Q_LOGGING_CATEGORY(lcCatalog, "mivo.model.catalog")

RuleVariableDefinition output(const QString& key, const QString& title, const QString& subject,
                              const RuleValueSchema& schema, bool isRequired = true) {
    return definedVariable(key, title, QString(), subject, schema, isRequired);
}

/// A browser and the keys of its actions that publish outputs.
struct Browser {
    QString keyPrefix; ///< "chrome" or "safari", in the output keys
    QString name;      ///< "Google Chrome" or "Safari"
    QLatin1StringView openNewWindow;
    QLatin1StringView switchNextWindow;
    QLatin1StringView switchPreviousWindow;
    QLatin1StringView getCurrentWindow;
    QLatin1StringView showWindowAndTabManager;
    QLatin1StringView selectNextTab;
    QLatin1StringView selectPreviousTab;
    QLatin1StringView getCurrentTab;
    QLatin1StringView runJavaScript;
};

const Browser kChrome{u"chrome"_s,
                      u"Google Chrome"_s,
                      ActionKeys::chromeOpenNewWindow,
                      ActionKeys::chromeSwitchNextWindow,
                      ActionKeys::chromeSwitchPreviousWindow,
                      ActionKeys::chromeGetCurrentWindow,
                      ActionKeys::chromeShowWindowAndTabManager,
                      ActionKeys::chromeSelectNextTab,
                      ActionKeys::chromeSelectPreviousTab,
                      ActionKeys::chromeGetCurrentTab,
                      ActionKeys::chromeRunJavaScript};
const Browser kSafari{u"safari"_s,
                      u"Safari"_s,
                      ActionKeys::safariOpenNewWindow,
                      ActionKeys::safariSwitchNextWindow,
                      ActionKeys::safariSwitchPreviousWindow,
                      ActionKeys::safariGetCurrentWindow,
                      ActionKeys::safariShowWindowAndTabManager,
                      ActionKeys::safariSelectNextTab,
                      ActionKeys::safariSelectPreviousTab,
                      ActionKeys::safariGetCurrentTab,
                      ActionKeys::safariRunJavaScript};

QString browserKey(const Browser& browser, const QString& action, const QString& output) {
    return u"action."_s + browser.keyPrefix + u'-' + action + u'.' + output;
}

QList<RuleVariableDefinition> windowOutputs(const Browser& browser, const QString& action) {
    return {output(browserKey(browser, action, u"window"_s), browser.name + u" Window"_s,
                   u"The "_s + browser.name + u" window"_s, RuleValueSchema::window())};
}

QList<RuleVariableDefinition> activeTabOutputs(const Browser& browser, const QString& action) {
    return {
        output(browserKey(browser, action, u"active-tab-title"_s), browser.name + u" Active Tab Title"_s,
               u"The active "_s + browser.name + u" tab title"_s, RuleValueSchema::text()),
        output(browserKey(browser, action, u"active-tab-url"_s), browser.name + u" Active Tab URL"_s,
               u"The active "_s + browser.name + u" tab URL"_s, RuleValueSchema::text()),
    };
}

QList<RuleVariableDefinition> currentWindowOutputs(const Browser& browser) {
    const QString action = u"get-current-window"_s;
    QList<RuleVariableDefinition> outputs = windowOutputs(browser, action);
    const struct {
        const char16_t* output;
        const char16_t* title;
        const char16_t* subject;
    } geometry[] = {
        {u"window-x", u" Window X", u"'s horizontal position"},
        {u"window-y", u" Window Y", u"'s vertical position"},
        {u"window-width", u" Window Width", u"'s width"},
        {u"window-height", u" Window Height", u"'s height"},
    };
    for (const auto& entry : geometry) {
        outputs.append(
            output(browserKey(browser, action, QString::fromUtf16(entry.output)),
                   browser.name + QString::fromUtf16(entry.title),
                   u"the captured "_s + browser.name + u" window"_s + QString::fromUtf16(entry.subject),
                   RuleValueSchema::points()));
    }
    outputs.append(activeTabOutputs(browser, action));
    return outputs;
}

QList<RuleVariableDefinition> scriptResultOutputs(const QString& key, const QString& subject) {
    return {output(key, u"Script Result"_s, subject, RuleValueSchema::text())};
}

QList<RuleVariableDefinition> recognizedTextOutputs(const QString& key) {
    return {output(key, u"OCR Text"_s, u"The OCR text"_s, RuleValueSchema::text())};
}

/// The outputs of the nine actions of one browser that publish any, in table order.
void appendBrowserOutputs(std::vector<std::pair<QString, QList<RuleVariableDefinition>>>& lists,
                          const Browser& browser) {
    const auto windowAndTab = [&](const QString& action) {
        return windowOutputs(browser, action) + activeTabOutputs(browser, action);
    };
    lists.emplace_back(browser.openNewWindow, windowOutputs(browser, u"open-new-window"_s));
    lists.emplace_back(browser.switchNextWindow, windowAndTab(u"switch-next-window"_s));
    lists.emplace_back(browser.switchPreviousWindow, windowAndTab(u"switch-previous-window"_s));
    lists.emplace_back(browser.getCurrentWindow, currentWindowOutputs(browser));
    lists.emplace_back(browser.showWindowAndTabManager,
                       activeTabOutputs(browser, u"open-window-and-tab-manager"_s));
    lists.emplace_back(browser.selectNextTab, activeTabOutputs(browser, u"select-next-tab"_s));
    lists.emplace_back(browser.selectPreviousTab, activeTabOutputs(browser, u"select-previous-tab"_s));
    lists.emplace_back(browser.getCurrentTab, activeTabOutputs(browser, u"get-current-tab"_s));
    lists.emplace_back(browser.runJavaScript,
                       scriptResultOutputs(browserKey(browser, u"run-javascript"_s, u"result"_s),
                                           u"the "_s + browser.name + u" JavaScript result"_s));
}

std::vector<std::pair<QString, QList<RuleVariableDefinition>>> actionOutputLists() {
    const RuleValueSchema& text = RuleValueSchema::text();
    const RuleValueSchema& boolean = RuleValueSchema::boolean();
    const RuleValueSchema& filePath = RuleValueSchema::filePath();
    const RuleValueSchema& resourcePath = RuleValueSchema::fileOrFolderPath();
    const RuleValueSchema& imagePath = RuleValueSchema::imageFilePath();

    std::vector<std::pair<QString, QList<RuleVariableDefinition>>> lists;
    const auto single = [&](const QString& action, RuleVariableDefinition definition) {
        lists.emplace_back(action, QList<RuleVariableDefinition>{std::move(definition)});
    };
    single(ActionKeys::folderCreate, output(u"action.create-folder.folder"_s, u"Created Folder"_s,
                                            u"The created folder"_s, RuleValueSchema::folderPath()));
    single(ActionKeys::fileCreate,
           output(u"action.create-file.file"_s, u"Created File"_s, u"The created file"_s, filePath));
    single(ActionKeys::fileWrite,
           output(u"action.write-to-file.file"_s, u"Written File"_s, u"The written file"_s, filePath));
    single(ActionKeys::fileReadText,
           output(u"action.read-text-file.contents"_s, u"File Contents"_s, u"The file contents"_s, text));
    single(ActionKeys::fileMove, output(u"action.move-file-or-folder.resource"_s, u"Moved File or Folder"_s,
                                        u"The moved file or folder"_s, resourcePath));
    single(ActionKeys::fileRename,
           output(u"action.rename-file-or-folder.resource"_s, u"Renamed File or Folder"_s,
                  u"The renamed file or folder"_s, resourcePath));
    single(ActionKeys::fileCopy,
           output(u"action.copy-file.file"_s, u"Copied File"_s, u"The copied file"_s, filePath));
    single(ActionKeys::textTransform,
           output(u"action.transform-text.text-result"_s, u"Text Result"_s, u"The transformed text"_s, text));
    lists.emplace_back(
        ActionKeys::webDownloadFromURL,
        QList<RuleVariableDefinition>{
            output(u"action.download-url.succeeded"_s, u"Download Succeeded"_s, u"The download"_s, boolean),
            output(u"action.download-url.file-path"_s, u"Downloaded File Path"_s,
                   u"The downloaded file path"_s, filePath),
        });
    single(ActionKeys::textTranslate, output(u"action.translate-text.translated-text"_s, u"Translated Text"_s,
                                             u"the translated text"_s, text));
    lists.emplace_back(ActionKeys::runShellScript,
                       QList<RuleVariableDefinition>{
                           output(u"action.run-shell-script.succeeded"_s, u"Succeeded"_s,
                                  u"The shell script execution"_s, boolean),
                           output(u"action.run-shell-script.result"_s, u"Script Result"_s,
                                  u"The shell script result"_s, text),
                       });
    lists.emplace_back(
        ActionKeys::runAppleScript,
        QList<RuleVariableDefinition>{
            output(u"action.run-applescript.succeeded"_s, u"Succeeded"_s, u"The AppleScript execution"_s,
                   boolean),
            output(u"action.run-applescript.result"_s, u"Script Result"_s, u"The AppleScript result"_s, text),
        });
    single(ActionKeys::runShortcut,
           output(u"action.run-shortcut.result"_s, u"Shortcut Result"_s, u"The Shortcut result"_s, text));
    single(ActionKeys::feedbackShowConfirmation,
           output(u"action.show-confirmation.continued"_s, u"Continued"_s, u"The confirmation response"_s,
                  boolean));
    lists.emplace_back(
        ActionKeys::feedbackAskForInput,
        QList<RuleVariableDefinition>{
            output(u"action.ask-for-input.input"_s, u"User Input"_s, u"The entered text"_s, text),
            output(u"action.ask-for-input.input-number"_s, u"User Input"_s, u"The entered number"_s,
                   RuleValueSchema::number(), false),
            output(u"action.ask-for-input.continued"_s, u"Continued"_s, u"The input response"_s, boolean),
        });
    single(ActionKeys::imageCaptureScreenOrWindow,
           output(u"action.capture-screen-or-window.file-path"_s, u"Cached Screenshot File Path"_s,
                  u"The cached screenshot file path"_s, imagePath));
    lists.emplace_back(ActionKeys::imageRecognizeTextInImage,
                       recognizedTextOutputs(u"action.ocr-image.text"_s));
    lists.emplace_back(ActionKeys::imageRecognizeTextOnScreen,
                       recognizedTextOutputs(u"action.ocr-screen.text"_s));
    single(ActionKeys::imageGetColorUnderPointer,
           output(u"action.get-color-at-cursor.value"_s, u"Color"_s, u"The color at the cursor"_s, text));
    single(ActionKeys::imageResize, output(u"action.resize-image.file-path"_s, u"Resized Image File Path"_s,
                                           u"The resized image file path"_s, imagePath));
    single(ActionKeys::imageCrop, output(u"action.crop-image.file-path"_s, u"Cropped Image File Path"_s,
                                         u"The cropped image file path"_s, imagePath));
    single(ActionKeys::imageConvert,
           output(u"action.convert-image.file-path"_s, u"Converted Image File Path"_s,
                  u"The converted image file path"_s, imagePath));
    single(ActionKeys::textGetSelected,
           output(u"action.get-selected-text.text"_s, u"Selected Text"_s, u"The selected text"_s, text));
    appendBrowserOutputs(lists, kChrome);
    appendBrowserOutputs(lists, kSafari);
    return lists;
}

const RuleValueSchema& customVariableSchema(SetCustomVariableValueType type) {
    using Operator = RuleValueOperator;
    const QList<Operator> comparisons{Operator::equals,      Operator::notEquals,
                                      Operator::lessThan,    Operator::lessThanOrEqual,
                                      Operator::greaterThan, Operator::greaterThanOrEqual};
    static const RuleValueSchema number({.valueType = RuleValueType::number,
                                         .operators = comparisons,
                                         .display = RuleValueDisplay::numberField});
    static const RuleValueSchema boolean({.valueType = RuleValueType::boolean,
                                          .operators = QList{Operator::isTrue, Operator::isFalse},
                                          .display = RuleValueDisplay::checkbox});
    static const RuleValueSchema date({.valueType = RuleValueType::date,
                                       .operators = comparisons,
                                       .display = RuleValueDisplay::datePicker});
    static const RuleValueSchema time({.valueType = RuleValueType::time,
                                       .operators = comparisons,
                                       .display = RuleValueDisplay::timePicker});
    static const RuleValueSchema application(
        {.valueType = RuleValueType::application,
         .operators = QList{Operator::isApplication, Operator::isNotApplication},
         .display = RuleValueDisplay::appPicker});
    switch (type) {
    case SetCustomVariableValueType::text:
        return RuleValueSchema::text();
    case SetCustomVariableValueType::number:
        return number;
    case SetCustomVariableValueType::boolean:
        return boolean;
    case SetCustomVariableValueType::date:
        return date;
    case SetCustomVariableValueType::time:
        return time;
    case SetCustomVariableValueType::application:
        return application;
    case SetCustomVariableValueType::image:
        return RuleValueSchema::imageFilePath();
    }
    return RuleValueSchema::text();
}

const QString kSetCustomVariableAction = ActionKeys::variableSetCustom;

} // namespace

const RuleOutputVariablesByKey& actionOutputVariablesByKey() {
    static const RuleOutputVariablesByKey map = [] {
        RuleOutputVariablesByKey result;
        for (auto& [key, list] : actionOutputLists()) {
            result.emplace(RuleComponentKey(key), std::move(list));
        }
        return result;
    }();
    return map;
}

const QList<RuleVariableDefinition>& actionOutputVariables(const RuleComponentKey& key) {
    static const QList<RuleVariableDefinition> none;
    const auto& map = actionOutputVariablesByKey();
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

QString customVariableKey(const QUuid& instanceID) {
    return QString(ActionKeys::customVariablePrefix) + instanceID.toString(QUuid::WithoutBraces).toLower() +
           u".value"_s;
}

std::optional<RuleVariableDefinition> customVariableDefinition(const RuleComponentInstance& instance) {
    const auto& values = instance.configuration.values;
    const auto name = values.find(u"name"_s);
    const auto typeEntry = values.find(u"type"_s);
    if (name == values.end() || typeEntry == values.end() || !trimmedString(name->second)) {
        return std::nullopt;
    }
    const QString* typeText = typeEntry->second.asString();
    const auto type = typeText ? setCustomVariableValueTypeFromRawValue(*typeText) : std::nullopt;
    if (!type) {
        return std::nullopt;
    }
    const QString storedName = *name->second.asString();
    RuleVariableDefinition definition = definedVariable(
        customVariableKey(instance.id), storedName, u"A custom variable set by this Rule."_s,
        u"The custom variable "_s + storedName, customVariableSchema(*type), true, u"Custom Variables"_s);
    return definition;
}

QList<RuleVariableDefinition> outputVariableDefinitions(const RuleComponentInstance& instance,
                                                        RuleVariableReference::Source source) {
    switch (source) {
    case RuleVariableReference::Source::common:
        return commonVariableDefinitions();
    case RuleVariableReference::Source::trigger:
        return triggerOutputVariables(instance.key);
    case RuleVariableReference::Source::action:
        if (instance.key.rawValue() == kSetCustomVariableAction) {
            if (auto custom = customVariableDefinition(instance)) {
                return {std::move(*custom)};
            }
        }
        return actionOutputVariables(instance.key);
    }
    return {};
}

const std::unordered_map<QString, RuleVariableDefinition>& allVariableDefinitionsByKey() {
    static const std::unordered_map<QString, RuleVariableDefinition> index = [] {
        std::unordered_map<QString, RuleVariableDefinition> result;
        const auto add = [&](const QList<RuleVariableDefinition>& list) {
            for (const RuleVariableDefinition& definition : list) {
                if (!result.emplace(definition.key, definition).second) {
                    qCWarning(lcCatalog) << "Duplicate built-in variable key" << definition.key;
                }
            }
        };
        add(commonVariableDefinitions());
        for (const auto& [key, list] : triggerOutputVariablesByKey()) {
            add(list);
        }
        for (const auto& [key, list] : actionOutputVariablesByKey()) {
            add(list);
        }
        return result;
    }();
    return index;
}

} // namespace mivo
