#include "model/catalog/web_actions.h"

#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"
#include "model/definitions/parameter_requirements.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

RuleParameterDefinition urlParameter() {
    return definedParameter(u"url"_s, u"URL"_s, RuleValueSchema::text(), true);
}

RuleParameterDefinition openWithParameter() {
    RuleApplicationReference defaultApplication;
    defaultApplication.name = u"Default Application"_s;
    defaultApplication.bundleIdentifier = openURLDefaultApplicationBundleIdentifier();
    return withDefaultValue(
        definedParameter(u"openWith"_s, u"Open With"_s, RuleValueSchema::urlApplication(), true),
        RuleComponentValue::application(defaultApplication));
}

RuleParameterDefinition downloadStatusParameter() {
    const auto option = [](DownloadStatusToastMode mode, const QString& title, const QString& sentenceTitle) {
        return RuleValueOption{rawValue(mode), title, std::nullopt, sentenceTitle};
    };
    const RuleValueSchema schema(RuleValueSchema::Init{
        .valueType = RuleValueType::string,
        .options = {option(DownloadStatusToastMode::progressAndResult, u"Show Progress and Result"_s,
                           u"show progress and result"_s),
                    option(DownloadStatusToastMode::startAndResult, u"Show Start and Result"_s,
                           u"show start and result"_s),
                    option(DownloadStatusToastMode::hidden, u"Hide Download Status"_s,
                           u"hide download status"_s)},
        .operators = QList<RuleValueOperator>{},
        .display = RuleValueDisplay::compactMenu});
    return withDefaultValue(definedParameter(u"downloadStatus"_s, u"Download Status"_s, schema, true),
                            RuleComponentValue::string(rawValue(DownloadStatusToastMode::progressAndResult)));
}

RuleParameterDefinition downloadTimeoutParameter() {
    const RuleValueSchema schema(RuleValueSchema::Init{.valueType = RuleValueType::number,
                                                       .operators = QList<RuleValueOperator>{},
                                                       .display = RuleValueDisplay::compactNumberField,
                                                       .range = RuleValueRange{1, 86400, 1},
                                                       .numberInput = RuleValueNumberInput::integer});
    return withDefaultValue(definedParameter(u"timeout"_s, u"Timeout"_s, schema, true),
                            RuleComponentValue::number(60));
}

} // namespace

void appendWebActions(QList<RuleComponentDefinition>& definitions) {
    const RuleComponentCategory web = RuleCategories::webAndNetwork();
    definitions.append(definedAction(
        web, 1,
        {ActionKeys::webOpenURL,
         u"Open URL"_s,
         u"Open a URL, deep link, or custom URL scheme with the default or selected application."_s,
         u"Open {url} with {openWith}"_s,
         {u"web"_s, u"url"_s, u"link"_s, u"browser"_s, u"application"_s, u"deep link"_s, u"scheme"_s,
          u"open"_s}},
        {urlParameter(), openWithParameter()}));
    definitions.append(definedAction(
        web, 2,
        {ActionKeys::webDownloadFromURL,
         u"Download from URL"_s,
         u"Download a file from a URL to the selected folder, with optional progress and result notifications."_s,
         u"Download {url} to {destinationFolder}, {downloadStatus}, with a timeout of {timeout} seconds, and {stopsFlowWhenUnsuccessful}"_s,
         {u"web"_s, u"url"_s, u"download"_s, u"file"_s, u"folder"_s, u"network"_s, u"timeout"_s}},
        {urlParameter(),
         definedParameter(u"destinationFolder"_s, u"Destination Folder"_s, RuleValueSchema::folderPath(),
                          true),
         downloadStatusParameter(), downloadTimeoutParameter(),
         withDefaultValue(definedParameter(u"stopsFlowWhenUnsuccessful"_s,
                                           u"Stop this flow if unsuccessful"_s, RuleValueSchema::boolean(),
                                           true),
                          RuleComponentValue::boolean(true))}));
}

} // namespace mivo
