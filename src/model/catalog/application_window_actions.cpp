#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_window_target.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

RuleParameterDefinition actionApplicationParameter() {
    return definedParameter(u"application"_s, u"Application"_s, RuleValueSchema::application(), true);
}

RuleParameterDefinition actionWindowParameter(std::optional<RuleComponentValue> defaultValue) {
    RuleParameterDefinition parameter =
        definedParameter(u"window"_s, u"Window"_s, RuleValueSchema::windowTarget(), true);
    parameter.defaultValue = std::move(defaultValue);
    return parameter;
}

RuleParameterDefinition windowSwitcherLayoutParameter() {
    const RuleValueSchema schema(
        RuleValueSchema::Init{.valueType = RuleValueType::string,
                              .options = {{u"vertical"_s, u"Vertical"_s, std::nullopt, u"vertical"_s},
                                          {u"horizontal"_s, u"Horizontal"_s, std::nullopt, u"horizontal"_s}},
                              .operators = QList<RuleValueOperator>{},
                              .display = RuleValueDisplay::compactMenu});
    return withDefaultValue(definedParameter(u"layout"_s, u"Layout"_s, schema, true),
                            RuleComponentValue::string(u"vertical"_s));
}

RuleParameterDefinition windowSwitcherExcludedAppsParameter() {
    RuleParameterDefinition parameter = withDefaultValue(
        definedParameter(u"excludedApps"_s, u"Exclude Apps"_s, RuleValueSchema::applicationList(), false),
        RuleComponentValue::array({}));
    parameter.minimumItemCount = 0;
    parameter.configuredValuePrefix = u"excluding"_s;
    return parameter;
}

} // namespace

void appendApplicationWindowActions(QList<RuleComponentDefinition>& definitions) {
    const RuleComponentCategory applications = RuleCategories::applications();
    const RuleComponentCategory windows = RuleCategories::windows();
    const QList<RuleSystemPermissionRequirement> accessibility{
        RuleSystemPermissionRequirement::accessibility};
    const auto application = [&](qint64 sortOrder, const RuleDefinitionTexts& texts,
                                 QList<RuleSystemPermissionRequirement> permissions = {}) {
        return definedAction(applications, sortOrder, texts, {actionApplicationParameter()},
                             std::move(permissions));
    };
    const auto window = [&](qint64 sortOrder, const RuleDefinitionTexts& texts,
                            QList<RuleParameterDefinition> more = {}) {
        QList<RuleParameterDefinition> parameters{
            actionWindowParameter(RuleWindowTarget::defaultComponentValue())};
        parameters.append(std::move(more));
        return definedAction(windows, sortOrder, texts, std::move(parameters), accessibility);
    };

    definitions.append(application(2, {ActionKeys::applicationLaunch,
                                       u"Launch Application"_s,
                                       u"Start an application if it is not already running."_s,
                                       u"Launch {application}"_s,
                                       {u"application"_s, u"app"_s, u"launch"_s, u"start"_s, u"open"_s}}));
    definitions.append(
        application(1,
                    {ActionKeys::applicationActivate,
                     u"Make Application Frontmost"_s,
                     u"Make an application frontmost and bring all of its open windows forward."_s,
                     u"Make {application} frontmost"_s,
                     {u"application"_s, u"app"_s, u"activate"_s, u"frontmost"_s, u"focus"_s}},
                    accessibility));
    definitions.append(application(3, {ActionKeys::applicationQuit,
                                       u"Quit Application"_s,
                                       u"Quit an application normally."_s,
                                       u"Quit {application}"_s,
                                       {u"application"_s, u"app"_s, u"quit"_s, u"close"_s, u"exit"_s}}));
    definitions.append(application(5, {ActionKeys::applicationHide,
                                       u"Hide Application"_s,
                                       u"Hide all windows belonging to an application."_s,
                                       u"Hide {application}"_s,
                                       {u"application"_s, u"app"_s, u"hide"_s, u"hidden"_s}}));
    definitions.append(application(4, {ActionKeys::applicationShow,
                                       u"Show Application"_s,
                                       u"Show an application's hidden windows."_s,
                                       u"Show {application}"_s,
                                       {u"application"_s, u"app"_s, u"unhide"_s, u"show"_s}}));
    definitions.append(application(
        6, {ActionKeys::applicationToggleVisibility,
            u"Toggle Application Visibility"_s,
            u"Hide the application when it is visible, or show it when the application is hidden."_s,
            u"Toggle visibility of {application}"_s,
            {u"application"_s, u"app"_s, u"show"_s, u"hide"_s, u"visible"_s, u"toggle"_s}}));

    definitions.append(window(2, {ActionKeys::windowActivate,
                                  u"Focus Window"_s,
                                  u"Focus a window and bring it to the front."_s,
                                  u"Focus {window}"_s,
                                  {u"window"_s, u"activate"_s, u"front"_s, u"focus"_s, u"raise"_s}}));
    definitions.append(window(6, {ActionKeys::windowMinimize,
                                  u"Toggle Minimize"_s,
                                  u"Minimize or restore the selected window."_s,
                                  u"Toggle minimize for {window}"_s,
                                  {u"window"_s, u"minimize"_s, u"restore"_s, u"toggle"_s, u"dock"_s}}));
    definitions.append(
        window(7, {ActionKeys::windowSetFullScreen,
                   u"Toggle Full Screen"_s,
                   u"Enter or exit full screen for the selected window."_s,
                   u"Toggle full screen for {window}"_s,
                   {u"window"_s, u"full screen"_s, u"fullscreen"_s, u"toggle"_s, u"enter"_s, u"exit"_s}}));
    definitions.append(window(5,
                              {ActionKeys::windowMoveToScreen,
                               u"Move Window to Screen"_s,
                               u"Move the selected window to a screen."_s,
                               u"Move {window} to {screen}"_s,
                               {u"window"_s, u"move"_s, u"screen"_s, u"display"_s}},
                              {definedParameter(u"screen"_s, u"Screen"_s, RuleValueSchema::screen(), true)}));
    definitions.append(window(8, {ActionKeys::windowClose,
                                  u"Close Window"_s,
                                  u"Close the selected window."_s,
                                  u"Close {window}"_s,
                                  {u"window"_s, u"close"_s, u"exit"_s}}));
    definitions.append(definedAction(
        windows, 1,
        {ActionKeys::windowShowWindowSwitcher,
         u"Show Window Switcher"_s,
         u"Show an interactive switcher for choosing and focusing an open application window."_s,
         u"Show the window switcher in {layout} layout {excludedApps}"_s,
         {u"window"_s, u"switcher"_s, u"picker"_s, u"focus"_s, u"activate"_s}},
        {windowSwitcherLayoutParameter(), windowSwitcherExcludedAppsParameter()}, accessibility));
}

} // namespace mivo
