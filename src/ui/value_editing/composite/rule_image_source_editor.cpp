#include "ui/value_editing/composite/rule_image_source_editor.h"

#include "model/presentation/rule_component_description.h"
#include "ui/value_editing/composite/decoded_configuration.h"

#include <QImageReader>

namespace mivo {

namespace {

using Configuration = RuleImageSourceConfiguration;
using Part = RuleComponentInlineEditorPart;

Part imageSourcePart(const RuleParameterDefinition& parameter, RuleImageSourceEditorFragment fragment) {
    Part part = Part::of(Part::Kind::imageSource, parameter);
    part.imageFragment = fragment;
    return part;
}

} // namespace

ValueBinding<Configuration> imageSourceConfiguration(const RuleValueBinding& value) {
    return decodedConfiguration<Configuration>(value);
}

QStringList imageFileContentTypes() {
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) {
        types.append(QString::fromLatin1(type));
    }
    // HEIC is read by libheif, in Mivo's own helper, not by a Qt plugin.
    if (!types.contains(u"image/heif")) {
        types.append(QStringLiteral("image/heif"));
    }
    return types;
}

QList<Part> imageSourceParts(const RuleParameterDefinition& parameter,
                             const RuleComponentEditorPresentationContext& context, const QString& leadText) {
    using Fragment = RuleImageSourceEditorFragment;
    if (imageSourceConfiguration(context.binding(parameter)).get().source != RuleImageSourceKind::folder) {
        return {imageSourcePart(parameter, Fragment::source)};
    }
    return {Part::word(leadText),
            imageSourcePart(parameter, Fragment::selection),
            Part::word(QStringLiteral("image in")),
            imageSourcePart(parameter, Fragment::source),
            Part::word(QStringLiteral("whose name contains")),
            imageSourcePart(parameter, Fragment::nameFilter),
            Part::word(QStringLiteral("and type is")),
            imageSourcePart(parameter, Fragment::typeFilter)};
}

RuleInlineVariantValueConfiguration imageSourceValueVariants(const QString& placeholderTitle,
                                                             const RuleValueBinding& value,
                                                             const RuleVariableScope& variableScope) {
    const auto configuration = imageSourceConfiguration(value);
    RuleInlineValueVariant::FileSystemEditor imageEditor{
        .placeholder = placeholderTitle,
        .path = configurationMember<QString>(
            configuration, [](const Configuration& current) { return current.path; },
            [](Configuration& current, const QString& path) {
                current.path = path;
                current.source = RuleImageSourceKind::image;
            }),
        .selectionMode = RuleInlineFileSelectionMode::file,
        .allowedContentTypes = imageFileContentTypes(),
        .message = QStringLiteral("Choose an image."),
    };
    RuleInlineValueVariant::FileSystemEditor folderEditor{
        .placeholder = QStringLiteral("Folder"),
        .path = configurationMember<QString>(
            configuration, [](const Configuration& current) { return current.folderPath; },
            [](Configuration& current, const QString& path) {
                current.folderPath = path;
                current.source = RuleImageSourceKind::folder;
            }),
        .selectionMode = RuleInlineFileSelectionMode::folder,
        .allowedContentTypes = {},
        .message = QStringLiteral("Choose a folder containing images."),
    };
    RuleInlineValueVariant::VariableEditor variableEditor{
        .placeholder = QStringLiteral("Image Variable"),
        .scope = variableScope,
        .selection = configurationMember<std::optional<RuleVariableReference>>(
            configuration, [](const Configuration& current) { return current.variable; },
            [](Configuration& current, const std::optional<RuleVariableReference>& variable) {
                current.variable = variable;
                current.source = RuleImageSourceKind::variable;
            }),
        .supportsVariable =
            [](const RuleAvailableVariable& variable) {
                return variable.schema == RuleValueSchema::imageFilePath();
            },
        .selectionInfo = {},
        .fileSystemReplacement = nullptr,
    };
    return {{{QStringLiteral("image"), QStringLiteral("Choose Image File"), std::move(imageEditor)},
             {QStringLiteral("folder"), QStringLiteral("Choose Image in Folder"), std::move(folderEditor)},
             {QStringLiteral("variable"), QStringLiteral("Variable"), std::move(variableEditor)}},
            configurationOption<RuleImageSourceKind>(
                configuration, [](const Configuration& current) { return current.source; },
                [](Configuration& current, RuleImageSourceKind source) { current.source = source; })};
}

RuleInlineVariantValueConfiguration
imageSourceValueEditor(const RuleParameterDefinition& parameter,
                       const RuleComponentEditorPresentationContext& context) {
    return imageSourceValueVariants(localizedParameterTitle(parameter), context.binding(parameter),
                                    context.variableScope);
}

RuleInlineVariantValueConfiguration imageNameFilterVariants(const RuleValueBinding& value,
                                                            const RuleVariableScope& variableScope) {
    const auto configuration = imageSourceConfiguration(value);
    RuleInlineValueVariant::TextEditor textEditor{
        .placeholder = QStringLiteral("Name"),
        .text = configurationMember<QString>(
            configuration, [](const Configuration& current) { return current.nameFilter.customText; },
            [](Configuration& current, const QString& text) {
                current.nameFilter.customText = text;
                current.nameFilter.source = RuleImageFolderFilterSource::customText;
            }),
        .minimumWidth = 58,
        .maximumWidth = 180,
        .textAlignment = Qt::AlignLeft,
        .onSubmit = {},
        .preservesWhitespace = false,
    };
    RuleInlineValueVariant::VariableEditor variableEditor{
        .placeholder = QStringLiteral("Name Variable"),
        .scope = variableScope,
        .selection = configurationMember<std::optional<RuleVariableReference>>(
            configuration, [](const Configuration& current) { return current.nameFilter.variable; },
            [](Configuration& current, const std::optional<RuleVariableReference>& variable) {
                current.nameFilter.variable = variable;
                current.nameFilter.source = RuleImageFolderFilterSource::variable;
            }),
        .supportsVariable =
            [](const RuleAvailableVariable& variable) {
                const RuleValueType type = variable.schema.valueType;
                return type != RuleValueType::array && type != RuleValueType::dictionary;
            },
        .selectionInfo = {},
        .fileSystemReplacement = nullptr,
    };
    const QString anyTitle = QStringLiteral("Any");
    return {{{QStringLiteral("any"), anyTitle, RuleInlineValueVariant::LabelEditor{anyTitle}},
             {QStringLiteral("custom-text"), QStringLiteral("Text"), std::move(textEditor)},
             {QStringLiteral("variable"), QStringLiteral("Choose Variable"), std::move(variableEditor)}},
            configurationOption<RuleImageFolderFilterSource>(
                configuration, [](const Configuration& current) { return current.nameFilter.source; },
                [](Configuration& current, RuleImageFolderFilterSource source) {
                    current.nameFilter.source = source;
                })};
}

RuleImageSourcePicker imageFolderSelectionPicker(const RuleValueBinding& value) {
    const auto configuration = imageSourceConfiguration(value);
    QList<RuleValueMenuOption> options;
    for (RuleImageFolderSelection selection : allCases<RuleImageFolderSelection>()) {
        options.append({rawValue(selection), title(selection)});
    }
    return {{title(configuration.get().selection).toLower(), options, std::nullopt, true, std::nullopt},
            configurationOption<RuleImageFolderSelection>(
                configuration, [](const Configuration& current) { return current.selection; },
                [](Configuration& current, RuleImageFolderSelection selection) {
                    current.selection = selection;
                })};
}

RuleImageSourcePicker imageFolderTypePicker(const RuleValueBinding& value) {
    const auto configuration = imageSourceConfiguration(value);
    QList<RuleValueMenuOption> options;
    for (RuleImageFolderType type : allCases<RuleImageFolderType>()) {
        // The closed picker reads "any"; its menu entry is "Any".
        options.append(
            {rawValue(type), type == RuleImageFolderType::any ? QStringLiteral("Any") : title(type)});
    }
    return {{title(configuration.get().type), options, std::nullopt, true, QStringLiteral("any")},
            configurationOption<RuleImageFolderType>(
                configuration, [](const Configuration& current) { return current.type; },
                [](Configuration& current, RuleImageFolderType type) { current.type = type; })};
}

} // namespace mivo
