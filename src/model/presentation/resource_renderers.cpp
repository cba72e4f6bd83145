#include "model/presentation/resource_renderers.h"

#include "model/configurations/rule_file_resource_configuration.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_open_application_configuration.h"
#include "model/configurations/rule_raw_values.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/definitions/parameter_requirements.h"
#include "model/schema/value_formatting.h"
#include "shared/localization.h"

#include <QFileInfo>

namespace mivo {

namespace {

using Part = RuleComponentDescriptionPart;

RuleRenderedParameter single(const Part& part) { return {{part}, part.title}; }

QString selectedApplicationUnavailableHelp() {
    return localizedAppString(
        QStringLiteral("value.selected-application-unavailable"),
        QStringLiteral("The selected application is no longer available. Choose another "
                       "application or use Default Application."));
}

// A stored path that no longer names anything; an application stored without a path is
// found by its identifier instead and is not checked here.
bool pathIsMissing(const std::optional<QString>& path) {
    const QString trimmed = path ? path->trimmed() : QString();
    return !trimmed.isEmpty() && !QFileInfo::exists(trimmed);
}

bool isImageFileSchema(const RuleValueSchema& schema) { return schema == RuleValueSchema::imageFilePath(); }

Part nameFilterPart(const RuleImageFolderFilter& filter, const RuleVariableLookup& scope, bool redactsText) {
    switch (filter.source) {
    case RuleImageFolderFilterSource::any:
        return Part::tag(QStringLiteral("any"), true);
    case RuleImageFolderFilterSource::customText:
        // The typed filter is part of a file name the user chose: never written to the log.
        return Part::tag(filter.customText.isEmpty() || redactsText ? QStringLiteral("Name")
                                                                    : filter.customText,
                         filter.isConfigured());
    case RuleImageFolderFilterSource::variable:
        break;
    }
    if (!filter.variable) {
        return Part::variableTag(QStringLiteral("Name Variable"), false, true);
    }
    const auto found = scope.scopedVariable(*filter.variable);
    const bool fits = found && found->schema.valueType != RuleValueType::array &&
                      found->schema.valueType != RuleValueType::dictionary;
    const QString title = found ? found->title : scope.localizedVariableTitle(*filter.variable);
    return Part::variableTag(
        title, fits, !fits,
        fits ? std::nullopt
             : std::optional(unavailableReferenceHelp(scope.localizedVariableTitle(*filter.variable))),
        scope.triggerAvailabilityHelp(*filter.variable));
}

// The Boolean of a `boolean` value or of {"source": "boolean", "boolean": ...}.
std::optional<bool> sourcedBoolean(const RuleComponentValue& value) {
    if (const bool* flag = value.asBoolean()) {
        return *flag;
    }
    const auto* entries = value.asDictionary();
    if (!entries) {
        return std::nullopt;
    }
    const auto source = entries->find(QStringLiteral("source"));
    const auto flag = entries->find(QStringLiteral("boolean"));
    if (source == entries->end() || source->second.asString() == nullptr ||
        *source->second.asString() != u"boolean" || flag == entries->end() || !flag->second.asBoolean()) {
        return std::nullopt;
    }
    return *flag->second.asBoolean();
}

RuleRenderedParameter sourcedReference(const RuleComponentValue& payload, const RuleVariableLookup& scope) {
    return variableReferenceDescription(*sourcedVariableReference(payload), scope);
}

} // namespace

RuleRenderedParameter fileResourceDescription(const RuleValueSchema& parameterSchema,
                                              const RuleComponentValue& value,
                                              const RuleVariableLookup& scope, bool redactsText) {
    const RuleFileResourceConfiguration configuration =
        RuleFileResourceConfiguration::fromComponentValue(value);
    const RuleFileResourceRequirement requirement =
        ruleFileResourceRequirementFromParameterSchema(parameterSchema)
            .value_or(RuleFileResourceRequirement::fileOrFolder);
    QString kindTitle = QStringLiteral("File or Folder");
    QString pathTitle = QStringLiteral("File or Folder Path");
    if (requirement == RuleFileResourceRequirement::file) {
        kindTitle = QStringLiteral("File");
        pathTitle = QStringLiteral("File Path");
    } else if (requirement == RuleFileResourceRequirement::folder) {
        kindTitle = QStringLiteral("Folder");
        pathTitle = QStringLiteral("Folder Path");
    }
    if (configuration.source == RuleFileResourceSource::variable) {
        if (!configuration.variable) {
            return single(Part::tag(kindTitle + QStringLiteral(" Variable"), false));
        }
        return variableReferenceDescription(
            *configuration.variable, scope, {}, [&](const RuleValueSchema& schema) {
                return RuleFileResourceConfiguration::acceptsVariableSchema(schema, requirement);
            });
    }
    const QString shown = redactsText ? kindTitle : displayPathText(configuration.path.trimmed(), pathTitle);
    return single(Part::tag(shown, configuration.isConfigured()));
}

RuleRenderedParameter openApplicationDescription(const RuleComponentValue& value,
                                                 const RuleVariableLookup& scope) {
    const RuleOpenApplicationConfiguration configuration =
        RuleOpenApplicationConfiguration::fromComponentValue(value);
    const QString application = QStringLiteral("Application");
    switch (configuration.source) {
    case RuleOpenApplicationSource::defaultApplication:
        return single(Part::tag(QStringLiteral("Default Application"), configuration.isConfigured()));
    case RuleOpenApplicationSource::selectedApplication: {
        if (!configuration.application) {
            return single(Part::tag(application, false));
        }
        const RuleApplicationReference& reference = *configuration.application;
        const QString name = applicationDisplayName(reference, application);
        if (pathIsMissing(reference.path)) {
            return single(Part::unsupportedTag(name, selectedApplicationUnavailableHelp()));
        }
        return single(Part::tag(name, reference.isSpecified()));
    }
    case RuleOpenApplicationSource::variable:
        break;
    }
    if (!configuration.variable) {
        return single(Part::tag(QStringLiteral("Application Variable"), false));
    }
    return variableReferenceDescription(
        *configuration.variable, scope, {},
        [](const RuleValueSchema& schema) { return schema == RuleValueSchema::application(); });
}

RuleRenderedParameter urlApplicationDescription(const RuleComponentValue& value,
                                                const QString& parameterTitle) {
    const RuleApplicationReference* reference = value.asApplication();
    if (!reference || !reference->isSpecified()) {
        return single(Part::tag(parameterTitle, false));
    }
    const QString name = applicationDisplayName(*reference, parameterTitle);
    if (reference->bundleIdentifier == openURLDefaultApplicationBundleIdentifier()) {
        return single(Part::tag(name, true));
    }
    if (pathIsMissing(reference->path)) {
        return single(Part::unsupportedTag(name, selectedApplicationUnavailableHelp()));
    }
    return single(Part::tag(name, true));
}

RuleRenderedParameter scriptSourceDescription(const RuleComponentValue& value, const QString& parameterTitle,
                                              RuleScriptFileFormat format, bool redactsText) {
    const RuleScriptSourceConfiguration configuration =
        RuleScriptSourceConfiguration::fromComponentValue(value);
    if (!configuration.hasValidMode) {
        return {{Part::unsupportedTag(QStringLiteral("Script source"),
                                      QStringLiteral("Choose Text script or Script file."))},
                QStringLiteral("Script source unavailable")};
    }
    QString modeTitle;
    Part second;
    if (configuration.mode == RuleScriptSourceMode::file) {
        modeTitle = QStringLiteral("Script file");
        QString display = displayPathText(configuration.filePath, QString());
        if (display.isEmpty()) {
            display = QStringLiteral("Enter or choose file");
        } else if (redactsText) {
            display = redactedValueText();
        }
        const auto message =
            RuleScriptSourceConfiguration::fileValidationMessage(format, configuration.filePath);
        second = message
                     ? Part::unsupportedTag(display, *message)
                     : Part::tag(display, RuleScriptSourceConfiguration::fileStatus(
                                              configuration.filePath, format) == RuleScriptFileStatus::valid);
    } else {
        modeTitle = QStringLiteral("Text script");
        RulePreviewText preview =
            truncatedPreviewText(RuleComponentValue::string(configuration.text), parameterTitle);
        if (redactsText) {
            preview.text = redactedValueText();
        }
        second = Part::tag(preview.text, preview.isConfigured);
    }
    const QString mode = modeTitle.toLower();
    return {{Part::tag(mode, true), second}, mode + u' ' + second.title};
}

RuleRenderedParameter shortcutDescription(const RuleComponentValue& value, const QString& parameterTitle,
                                          bool hasConfiguredValue, bool redactsText,
                                          const RuleShortcutCatalogSnapshot& shortcuts) {
    const QString* stored = value.asString();
    const QString name = stored ? stored->trimmed() : QString();
    if (!hasConfiguredValue || name.isEmpty()) {
        return single(Part::tag(parameterTitle, false));
    }
    const QString display = redactsText ? redactedValueText() : name;
    using Kind = RuleShortcutCatalogSnapshot::Kind;
    switch (shortcuts.state.kind) {
    case Kind::checking:
        return single(Part::variableTag(display, true, false, std::nullopt,
                                        QStringLiteral("Shortcut availability is being checked.")));
    case Kind::unavailable:
        return single(Part::variableTag(display, true, false, std::nullopt, shortcuts.state.message));
    case Kind::available:
        break;
    }
    if (shortcuts.names.contains(name)) {
        return single(Part::tag(display, true));
    }
    return single(
        Part::unsupportedTag(display, QStringLiteral("The selected Shortcut is no longer available.")));
}

RuleRenderedParameter imageSourceDescription(const RuleComponentValue& value, const RuleVariableLookup& scope,
                                             const QString& leadingWords, bool redactsText,
                                             const QString& imageTitle) {
    const RuleImageSourceConfiguration configuration =
        RuleImageSourceConfiguration::fromComponentValue(value);
    switch (configuration.source) {
    case RuleImageSourceKind::image: {
        return single(
            Part::tag(redactsText ? QStringLiteral("Image") : displayPathText(configuration.path, imageTitle),
                      configuration.isConfigured()));
    }
    case RuleImageSourceKind::variable:
        if (!configuration.variable) {
            return single(Part::variableTag(QStringLiteral("Image Variable"), false, false));
        }
        return variableReferenceDescription(*configuration.variable, scope, {}, isImageFileSchema);
    case RuleImageSourceKind::folder:
        break;
    }
    const QString folder = QStringLiteral("Folder");
    const QString folderDisplay = redactsText ? folder : displayPathText(configuration.folderPath, folder);
    const QString selection = title(configuration.selection).toLower();
    const Part filter = nameFilterPart(configuration.nameFilter, scope, redactsText);
    const QString typeTitle = title(configuration.type);
    const QList<Part> parts = {
        Part::text(leadingWords),
        Part::tag(selection, true),
        Part::text(QStringLiteral("image in")),
        Part::tag(folderDisplay, !configuration.folderPath.isEmpty()),
        Part::text(QStringLiteral("whose name contains")),
        filter,
        Part::text(QStringLiteral("and type is")),
        Part::tag(typeTitle, configuration.isConfigured()),
    };
    return {parts, leadingWords + u' ' + selection + QStringLiteral(" image in ") + folderDisplay +
                       QStringLiteral(", name ") + filter.title + QStringLiteral(", type ") + typeTitle};
}

RuleRenderedParameter customVariableValueDescription(const RuleComponentValue& value,
                                                     const RuleComponentInstance& instance,
                                                     const RuleVariableLookup& scope, bool redactsText,
                                                     const QString& parameterTitle) {
    static const QStringList knownTypes = {QStringLiteral("text"),    QStringLiteral("number"),
                                           QStringLiteral("boolean"), QStringLiteral("date"),
                                           QStringLiteral("time"),    QStringLiteral("application"),
                                           QStringLiteral("image")};
    const auto& values = instance.configuration.values;
    const auto typeEntry = values.find(QStringLiteral("type"));
    const QString* type = typeEntry != values.end() ? typeEntry->second.asString() : nullptr;
    const auto* entries = value.asDictionary();
    const auto payloadEntry = entries ? entries->find(QStringLiteral("payload")) : decltype(entries->end()){};
    if (!type || !knownTypes.contains(*type) || !entries || payloadEntry == entries->end()) {
        return single(Part::tag(parameterTitle, false));
    }
    const RuleComponentValue& payload = payloadEntry->second;
    if (*type == u"number") {
        if (sourcedVariableReference(payload)) {
            return sourcedReference(payload, scope);
        }
        if (const auto number = sourcedNumber(payload)) {
            return single(Part::tag(sentenceNumberText(*number), true));
        }
        return single(Part::tag(QStringLiteral("Number"), false));
    }
    if (*type == u"boolean") {
        if (sourcedVariableReference(payload)) {
            return sourcedReference(payload, scope);
        }
        if (const auto flag = sourcedBoolean(payload)) {
            return single(Part::tag(*flag ? QStringLiteral("True") : QStringLiteral("False"), true));
        }
        return single(Part::tag(QStringLiteral("Boolean"), false));
    }
    if (*type == u"date" || *type == u"time" || *type == u"application") {
        const bool isDate = *type == u"date";
        const bool isTime = *type == u"time";
        const RuleValueSchema& schema = isDate   ? RuleValueSchema::date()
                                        : isTime ? RuleValueSchema::time()
                                                 : RuleValueSchema::application();
        const QString fallback = isDate   ? QStringLiteral("Date")
                                 : isTime ? QStringLiteral("Time")
                                          : QStringLiteral("Application");
        const RuleApplicationReference* application = payload.asApplication();
        const bool configured = (isDate && payload.asDate()) || (isTime && payload.asTime()) ||
                                (application && application->isSpecified());
        const RulePreviewText preview = previewText(schema, payload, fallback, configured, false);
        return single(Part::tag(preview.text, preview.isConfigured));
    }
    if (*type == u"image") {
        return imageSourceDescription(payload, scope, QStringLiteral("the"), redactsText);
    }
    return textCompositionDescription(payload, scope, redactsText, parameterTitle, std::nullopt, std::nullopt,
                                      std::nullopt);
}

} // namespace mivo
