#include "engine/images/rule_image_action_error.h"

namespace mivo {

namespace {

using Case = RuleImageActionError::Case;

QString codeOf(Case kind) {
    switch (kind) {
    case Case::missingSource:
        return QStringLiteral("image_source_missing");
    case Case::permissionUnavailable:
        return QStringLiteral("image_source_permission_unavailable");
    case Case::cropOutsideSource:
        return QStringLiteral("image_crop_outside_source");
    case Case::sourceUnavailable:
        return QStringLiteral("image_source_unavailable");
    case Case::folderUnavailable:
        return QStringLiteral("image_source_folder_unavailable");
    case Case::noMatchingImage:
        return QStringLiteral("image_source_no_matching_image");
    case Case::unreadableSource:
        return QStringLiteral("image_source_unreadable");
    case Case::invalidConfiguration:
        return QStringLiteral("image_configuration_invalid");
    case Case::imageTooLarge:
        return QStringLiteral("image_dimensions_too_large");
    case Case::renderFailed:
        return QStringLiteral("image_render_failed");
    case Case::unsupportedFormat:
        return QStringLiteral("image_format_unsupported");
    case Case::fileWriteFailed:
        return QStringLiteral("image_file_write_failed");
    }
    return {};
}

/// The sentence of every case whose sentence takes no values.
QString fixedMessage(Case kind) {
    switch (kind) {
    case Case::missingSource:
        return QStringLiteral("Select an image or image Variable.");
    case Case::sourceUnavailable:
        return QStringLiteral("The selected image source value is unavailable.");
    case Case::folderUnavailable:
        return QStringLiteral("The selected image folder is unavailable.");
    case Case::noMatchingImage:
        return QStringLiteral("No image in the selected folder matches the configured filters.");
    case Case::unreadableSource:
        return QStringLiteral("The selected source does not contain a readable image file.");
    case Case::invalidConfiguration:
        return QStringLiteral("The image settings are invalid.");
    case Case::imageTooLarge:
        return QStringLiteral("The image dimensions are too large to process safely.");
    case Case::renderFailed:
        return QStringLiteral("The image could not be rendered.");
    case Case::unsupportedFormat:
        return QStringLiteral("The image format is unsupported.");
    case Case::fileWriteFailed:
        return QStringLiteral("The processed image could not be saved.");
    case Case::permissionUnavailable:
    case Case::cropOutsideSource:
        break;
    }
    return {};
}

QString permissionMessage(RuleSystemPermissionRequirement requirement) {
    switch (requirement) {
    case RuleSystemPermissionRequirement::accessibility:
        return QStringLiteral("Allow Accessibility access.");
    case RuleSystemPermissionRequirement::bluetooth:
        return QStringLiteral("Allow Bluetooth access.");
    case RuleSystemPermissionRequirement::launchAtLogin:
        return QStringLiteral("Enable Launch at Login in App Settings.");
    case RuleSystemPermissionRequirement::notifications:
        return QStringLiteral("Allow Notifications.");
    case RuleSystemPermissionRequirement::screenRecording:
        return QStringLiteral("Allow Screen Recording access.");
    case RuleSystemPermissionRequirement::automationSystemEvents:
        return QStringLiteral("Allow Automation access to System Events.");
    case RuleSystemPermissionRequirement::automationGoogleChrome:
        return QStringLiteral(
            "Add Mivo's extension to the browser and turn it on (Settings \u2192 Permissions).");
    case RuleSystemPermissionRequirement::automationSafari:
        return QStringLiteral("Allow Automation access to Safari.");
    case RuleSystemPermissionRequirement::translationShortcut:
        return QStringLiteral("Install the Mivo translation Shortcut.");
    }
    return {};
}

QJsonObject detailsOf(Case kind, QJsonObject extra) {
    extra.insert(QStringLiteral("errorCode"), codeOf(kind));
    extra.insert(QStringLiteral("verification"), QStringLiteral("output_not_produced"));
    return extra;
}

} // namespace

RuleImageActionError::RuleImageActionError(Case kind)
    : RuleImageActionError(kind, fixedMessage(kind), {}) {}

RuleImageActionError::RuleImageActionError(Case kind, QString message, QJsonObject extraDetails)
    : RuleCodedError(codeOf(kind), std::move(message), detailsOf(kind, std::move(extraDetails)))
    , m_kind(kind) {}

RuleImageActionError RuleImageActionError::missingSource(RuleComponentKey componentKey) {
    RuleImageActionError error(Case::missingSource);
    error.m_componentKey = std::move(componentKey);
    return error;
}

RuleImageActionError RuleImageActionError::permissionUnavailable(RuleSystemPermissionState state) {
    RuleImageActionError error(Case::permissionUnavailable, permissionMessage(state.requirement), {});
    error.m_permission = state;
    return error;
}

RuleImageActionError RuleImageActionError::cropOutsideSource(qint64 requestedX, qint64 requestedY,
                                                             qint64 requestedWidth, qint64 requestedHeight,
                                                             qint64 sourceWidth, qint64 sourceHeight) {
    const QString message =
        QStringLiteral("Crop area X %1, Y %2, width %3 px, height %4 px is outside the %5 \u00d7 %6 "
                       "px source image. Reduce the crop size or move the starting coordinates "
                       "inside the image.")
            .arg(requestedX)
            .arg(requestedY)
            .arg(requestedWidth)
            .arg(requestedHeight)
            .arg(sourceWidth)
            .arg(sourceHeight);
    return RuleImageActionError(Case::cropOutsideSource, message,
                                {{QStringLiteral("requestedX"), requestedX},
                                 {QStringLiteral("requestedY"), requestedY},
                                 {QStringLiteral("requestedWidth"), requestedWidth},
                                 {QStringLiteral("requestedHeight"), requestedHeight},
                                 {QStringLiteral("sourceWidth"), sourceWidth},
                                 {QStringLiteral("sourceHeight"), sourceHeight}});
}

} // namespace mivo
