#include "engine/images/rule_image_source_resolution.h"

#include "engine/actions/rule_action_registry.h"
#include "engine/actions/rule_action_variable_resolver.h"
#include "engine/images/heif_codec.h"
#include "model/configurations/rule_text_composition.h"
#include "model/json/json_coding.h"
#include "platform/helper_files.h"
#include "shared/user_path.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <memory>
#include <mutex>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace mivo {

namespace {

using Case = RuleImageActionError::Case;
using V = RuleLoggerLoggedValue;

/// Enough for the largest image the limits let through, decoded at four bytes a pixel. Qt's
/// default (128 MiB) would refuse images the limits accept.
constexpr int kDecodeAllocationLimitMiB = 400;

/// The first bytes of a file: enough for a HEIF file's "ftyp" box.
constexpr qint64 kHeaderPeekBytes = 64;

/// A HEIF file, decoded by libheif in the HEIF helper (Qt has no reader for it), which maps the
/// file: libheif reads only the boxes and the coded data of the primary image.
std::variant<RuleResolvedImage, Case> tryReadHeifFile(QFile& file, const QString& typeIdentifier,
                                                      const HeifWorkStop* stop) {
    std::variant<QImage, Case> decoded = decodeHeif(file.handle(), stop);
    if (const Case* failure = std::get_if<Case>(&decoded)) {
        return *failure;
    }
    return RuleResolvedImage{std::move(std::get<QImage>(decoded)), typeIdentifier, V::object({})};
}

std::variant<RuleResolvedImage, Case> tryReadImageFile(const QString& path, const HeifWorkStop* stop) {
    // The limit is process-wide in Qt; every reader of images shares this one setting.
    static std::once_flag raised;
    std::call_once(raised, [] { QImageReader::setAllocationLimit(kDecodeAllocationLimitMiB); });
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString heifType = heifTypeIdentifier(file.peek(kHeaderPeekBytes));
        if (!heifType.isEmpty()) {
            return tryReadHeifFile(file, heifType, stop);
        }
    }
    file.close();
    QImageReader reader(path);
    if (!reader.canRead()) {
        return Case::unreadableSource;
    }
    const QByteArray format = reader.format();
    if (format.isEmpty()) {
        return Case::unreadableSource;
    }
    // The header's size is checked before a single pixel is decoded.
    const QSize announced = reader.size();
    if (announced.isValid() && !imageSizeIsWithinLimits(announced.width(), announced.height())) {
        return Case::imageTooLarge;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        return Case::unreadableSource;
    }
    if (!imageSizeIsWithinLimits(image.width(), image.height())) {
        return Case::imageTooLarge;
    }
    return RuleResolvedImage{image, imageTypeIdentifier(format), V::object({})};
}

QCoro::Task<RuleResolvedImage> readImage(QString storedPath, V sourceDetails, Case unusablePath,
                                         CancellationToken token) {
    token.throwIfCancelled();
    const std::optional<QString> path = absoluteUserPath(storedPath);
    if (!path) {
        throw RuleImageActionError(unusablePath);
    }
    // A cancellation ends a HEIF helper's decode at once.
    const auto stop = std::make_shared<HeifWorkStop>();
    CancellationRegistration stopping = token.onCancel([stop] { stop->stop(); });
    using Read = std::variant<RuleResolvedImage, Case, HelperMissingError>;
    QFuture<Read> reading = QtConcurrent::run([path = *path, stop]() -> Read {
        try {
            std::variant<RuleResolvedImage, Case> read = tryReadImageFile(path, stop.get());
            if (const Case* failure = std::get_if<Case>(&read)) {
                return *failure;
            }
            return std::move(std::get<RuleResolvedImage>(read));
        } catch (const HelperMissingError& missing) {
            return missing;
        }
    });
    Read read = co_await reading;
    stopping.reset();
    token.throwIfCancelled();
    if (const Case* failure = std::get_if<Case>(&read)) {
        throw RuleImageActionError(*failure);
    }
    if (const HelperMissingError* missing = std::get_if<HelperMissingError>(&read)) {
        throw *missing;
    }
    RuleResolvedImage image = std::move(std::get<RuleResolvedImage>(read));
    image.sourceDetails = std::move(sourceDetails);
    co_return image;
}

V imageVariableSourceDetails(const RuleVariableReference& reference) {
    V::Object details{{QStringLiteral("variableSource"), V::string(variableSourceRawValue(reference.source))},
                      {QStringLiteral("variableKey"), V::string(reference.key)}};
    if (reference.producerNodeID) {
        details.emplace(QStringLiteral("producerNodeID"), V::string(uuidText(*reference.producerNodeID)));
    }
    if (reference.producerInstanceID) {
        details.emplace(QStringLiteral("producerInstanceID"),
                        V::string(uuidText(*reference.producerInstanceID)));
    }
    return V::object(std::move(details));
}

/// The resolver and the variable a reference names, with its permissions checked; throws
/// `sourceUnavailable` or `permissionUnavailable`.
struct ResolvedVariable {
    RuleActionVariableResolver resolver;
    RuleAvailableVariable variable;
};

ResolvedVariable availableVariable(const RuleActionContext& context, const RuleVariableReference& reference,
                                   const std::function<bool(const RuleValueSchema&)>& schemaFits) {
    std::optional<RuleActionVariableResolver> resolver =
        RuleActionVariableResolver::make(context, {reference});
    if (!resolver) {
        throw RuleImageActionError(Case::sourceUnavailable);
    }
    std::optional<RuleAvailableVariable> variable = resolver->availableVariable(reference);
    if (!variable || !schemaFits(variable->schema)) {
        throw RuleImageActionError(Case::sourceUnavailable);
    }
    const RuleActionPermissions::States blocking =
        context.permissions.blockingVariables(variable->requiredPermissions);
    if (!blocking.isEmpty()) {
        throw RuleImageActionError::permissionUnavailable(blocking.first());
    }
    return {std::move(*resolver), std::move(*variable)};
}

/// The name filter of a folder source; none for no filter.
QCoro::Task<std::optional<QString>> folderNameFilter(const RuleImageFolderFilter& filter,
                                                     const RuleActionContext& context) {
    switch (filter.source) {
    case RuleImageFolderFilterSource::any:
        co_return std::nullopt;
    case RuleImageFolderFilterSource::customText: {
        const QString text = filter.customText.trimmed();
        co_return text.isEmpty() ? std::nullopt : std::optional(text);
    }
    case RuleImageFolderFilterSource::variable:
        break;
    }
    if (!filter.variable) {
        throw RuleImageActionError(Case::sourceUnavailable);
    }
    ResolvedVariable found = availableVariable(context, *filter.variable, [](const RuleValueSchema& schema) {
        return schema.valueType != RuleValueType::array && schema.valueType != RuleValueType::dictionary;
    });
    const std::optional<RuleComponentValue> value = co_await found.resolver.value(*filter.variable);
    if (!value) {
        co_return std::nullopt; // a variable without a value filters nothing
    }
    if (!valueMatchesDeclaredType(*value, found.variable.schema.valueType)) {
        throw RuleImageActionError(Case::sourceUnavailable);
    }
    const std::optional<QString> text = textValue(*value, found.variable.schema);
    if (!text) {
        throw RuleImageActionError(Case::sourceUnavailable);
    }
    const QString trimmed = text->trimmed();
    co_return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

struct FolderChoice {
    QString path;
    QString folderName;
};

std::variant<FolderChoice, Case> chooseFolderImage(const QString& folderPath,
                                                   const std::optional<QString>& nameFilter,
                                                   RuleImageFolderType type,
                                                   RuleImageFolderSelection selection) {
    const QFileInfo folderInfo(folderPath);
    QDir folder(folderPath);
    if (!folderInfo.isDir() || !folderInfo.isReadable() || !folder.isReadable()) {
        return Case::folderUnavailable;
    }
    const QFileInfoList listed = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    const QMimeDatabase types;
    const QString typeKey = type == RuleImageFolderType::any ? QString() : rawValue(type);
    QList<RuleImageFolderEntry> kept;
    for (const QFileInfo& entry : listed) {
        if (!entry.isFile()) {
            continue;
        }
        const QMimeType contentType = types.mimeTypeForFile(entry, QMimeDatabase::MatchExtension);
        if (!contentType.isValid() || !contentType.name().startsWith(QStringLiteral("image/"))) {
            continue;
        }
        if (nameFilter && !entry.completeBaseName().contains(*nameFilter, Qt::CaseInsensitive)) {
            continue;
        }
        if (!typeKey.isEmpty() && imageFileTypeKey(entry.fileName()) != typeKey) {
            continue;
        }
        const QDateTime modified = entry.lastModified();
        kept.append({entry.fileName(), modified.isValid() ? std::optional(modified) : std::nullopt});
    }
    if (kept.isEmpty()) {
        return Case::noMatchingImage;
    }
    orderImageFolderEntries(kept, selection);
    return FolderChoice{folder.filePath(kept.first().name), QFileInfo(folder.absolutePath()).fileName()};
}

} // namespace

bool imageSizeIsWithinLimits(qint64 width, qint64 height) {
    return width >= 1 && height >= 1 && width <= kImageMaximumSide && height <= kImageMaximumSide &&
           width <= kImageMaximumPixels / height;
}

QString imageTypeIdentifier(const QByteArray& format) {
    static const QHash<QByteArray, QString> identifiers{
        {"png", QStringLiteral("public.png")},
        {"jpeg", QStringLiteral("public.jpeg")},
        {"jpg", QStringLiteral("public.jpeg")},
        {"tiff", QStringLiteral("public.tiff")},
        {"tif", QStringLiteral("public.tiff")},
        {"gif", QStringLiteral("com.compuserve.gif")},
        {"webp", QStringLiteral("org.webmproject.webp")},
        {"heic", QStringLiteral("public.heic")},
        {"heif", QStringLiteral("public.heif")},
        {"bmp", QStringLiteral("com.microsoft.bmp")},
        {"ico", QStringLiteral("com.microsoft.ico")},
        {"icns", QStringLiteral("com.apple.icns")},
        {"svg", QStringLiteral("public.svg-image")},
        {"tga", QStringLiteral("com.truevision.tga-image")},
    };
    return identifiers.value(format.toLower(), QStringLiteral("public.image"));
}

QString imageFileTypeKey(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return extension == u"jpg" ? QStringLiteral("jpeg") : extension;
}

void orderImageFolderEntries(QList<RuleImageFolderEntry>& entries, RuleImageFolderSelection selection) {
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const auto byName = [&collator](const RuleImageFolderEntry& left, const RuleImageFolderEntry& right) {
        const int order = collator.compare(left.name, right.name);
        return order != 0 ? order < 0 : left.name < right.name;
    };
    const auto dateOf = [](const RuleImageFolderEntry& entry) {
        return entry.modifiedAt ? entry.modifiedAt->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    switch (selection) {
    case RuleImageFolderSelection::first:
        std::sort(entries.begin(), entries.end(), byName);
        break;
    case RuleImageFolderSelection::last:
        std::sort(entries.begin(), entries.end(),
                  [&byName](const auto& left, const auto& right) { return byName(right, left); });
        break;
    case RuleImageFolderSelection::newest:
    case RuleImageFolderSelection::oldest: {
        const bool newest = selection == RuleImageFolderSelection::newest;
        std::sort(entries.begin(), entries.end(), [&](const auto& left, const auto& right) {
            const qint64 l = dateOf(left);
            const qint64 r = dateOf(right);
            if (l != r) {
                return newest ? l > r : l < r;
            }
            return byName(left, right);
        });
        break;
    }
    }
}

RuleResolvedImage readImageFile(const QString& path) {
    std::variant<RuleResolvedImage, Case> read = tryReadImageFile(path, nullptr);
    if (const Case* failure = std::get_if<Case>(&read)) {
        throw RuleImageActionError(*failure);
    }
    return std::move(std::get<RuleResolvedImage>(read));
}

QCoro::Task<RuleResolvedImagePath> resolveImageSourceURLs(RuleImageSourceConfiguration configuration,
                                                          RuleActionContext context) {
    const std::optional<QString> nameFilter = co_await folderNameFilter(configuration.nameFilter, context);
    context.cancellation.throwIfCancelled();
    const std::optional<QString> folderPath = absoluteUserPath(configuration.folderPath);
    if (!folderPath) {
        throw RuleImageActionError(Case::folderUnavailable);
    }
    QFuture<std::variant<FolderChoice, Case>> choosing = QtConcurrent::run(
        &chooseFolderImage, *folderPath, nameFilter, configuration.type, configuration.selection);
    std::variant<FolderChoice, Case> chosen = co_await choosing;
    if (const Case* failure = std::get_if<Case>(&chosen)) {
        throw RuleImageActionError(*failure);
    }
    const FolderChoice& choice = std::get<FolderChoice>(chosen);
    co_return RuleResolvedImagePath{
        choice.path,
        V::object({{QStringLiteral("kind"), V::string(QStringLiteral("folder"))},
                   {QStringLiteral("folder"), V::string(choice.folderName)},
                   {QStringLiteral("nameFilter"), V::boolean(nameFilter.has_value())},
                   {QStringLiteral("type"), V::string(rawValue(configuration.type))},
                   {QStringLiteral("selection"), V::string(rawValue(configuration.selection))}})};
}

QCoro::Task<RuleResolvedImagePath> resolveImageSourceVariable(RuleVariableReference reference,
                                                              RuleActionContext context) {
    ResolvedVariable found = availableVariable(context, reference, [](const RuleValueSchema& schema) {
        return schema == RuleValueSchema::imageFilePath();
    });
    const std::optional<RuleComponentValue> value = co_await found.resolver.value(reference);
    const QString* path = value ? value->asString() : nullptr;
    if (!path) {
        throw RuleImageActionError(Case::sourceUnavailable);
    }
    co_return RuleResolvedImagePath{*path, imageVariableSourceDetails(reference)};
}

QCoro::Task<RuleResolvedImage> resolveImageSource(RuleActionContext context, QString parameterID,
                                                  RuleComponentKey componentKey) {
    const RuleComponentValue* stored = context.configuration.value(parameterID);
    const RuleImageSourceConfiguration configuration =
        RuleImageSourceConfiguration::fromComponentValue(stored ? *stored : RuleComponentValue::null());
    if (!configuration.isConfigured()) {
        throw RuleImageActionError::missingSource(std::move(componentKey));
    }
    switch (configuration.source) {
    case RuleImageSourceKind::image: {
        V details = V::object({{QStringLiteral("kind"), V::string(QStringLiteral("image"))}});
        co_return co_await readImage(configuration.path, std::move(details), Case::sourceUnavailable,
                                     context.cancellation);
    }
    case RuleImageSourceKind::folder: {
        RuleResolvedImagePath chosen = co_await resolveImageSourceURLs(configuration, context);
        co_return co_await readImage(chosen.path, std::move(chosen.sourceDetails), Case::folderUnavailable,
                                     context.cancellation);
    }
    case RuleImageSourceKind::variable:
        break;
    }
    if (!configuration.variable) {
        throw RuleImageActionError::missingSource(std::move(componentKey));
    }
    RuleResolvedImagePath held = co_await resolveImageSourceVariable(*configuration.variable, context);
    co_return co_await readImage(held.path, std::move(held.sourceDetails), Case::sourceUnavailable,
                                 context.cancellation);
}

} // namespace mivo
