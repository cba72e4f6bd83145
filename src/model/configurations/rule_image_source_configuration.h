#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_component_value.h"
#include "model/variables/rule_variable_reference.h"

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

enum class RuleImageSourceKind {
    image,    ///< one image file at `path`
    folder,   ///< one image chosen from the folder at `folderPath`
    variable, ///< the image an Image Variable holds
};

template <> struct RuleRawValues<RuleImageSourceKind> {
    static constexpr std::pair<RuleImageSourceKind, const char*> cases[] = {
        {RuleImageSourceKind::image, "image"},
        {RuleImageSourceKind::folder, "folder"},
        {RuleImageSourceKind::variable, "variable"},
    };
};

/// The file-name filter of a folder source.
enum class RuleImageFolderFilterSource {
    any,        ///< every name
    customText, ///< names containing the typed text
    variable,   ///< names containing a variable's text
};

template <> struct RuleRawValues<RuleImageFolderFilterSource> {
    static constexpr std::pair<RuleImageFolderFilterSource, const char*> cases[] = {
        {RuleImageFolderFilterSource::any, "any"},
        {RuleImageFolderFilterSource::customText, "custom-text"},
        {RuleImageFolderFilterSource::variable, "variable"},
    };
};

/// The file type a folder source takes; `any` takes every image file.
enum class RuleImageFolderType { any, png, jpeg, heic, tiff, gif, webp };

template <> struct RuleRawValues<RuleImageFolderType> {
    static constexpr std::pair<RuleImageFolderType, const char*> cases[] = {
        {RuleImageFolderType::any, "any"},   {RuleImageFolderType::png, "png"},
        {RuleImageFolderType::jpeg, "jpeg"}, {RuleImageFolderType::heic, "heic"},
        {RuleImageFolderType::tiff, "tiff"}, {RuleImageFolderType::gif, "gif"},
        {RuleImageFolderType::webp, "webp"},
    };
};

/// "any", "PNG", "JPEG", "HEIC", "TIFF", "GIF", "WebP".
QString title(RuleImageFolderType type);

/// Which of the matching files a folder source takes.
enum class RuleImageFolderSelection {
    newest, ///< latest modification date
    oldest, ///< earliest modification date
    first,  ///< first in file-name order
    last,   ///< last in file-name order
};

/// "Newest", "Oldest", "First", "Last".
QString title(RuleImageFolderSelection selection);

template <> struct RuleRawValues<RuleImageFolderSelection> {
    static constexpr std::pair<RuleImageFolderSelection, const char*> cases[] = {
        {RuleImageFolderSelection::newest, "newest"},
        {RuleImageFolderSelection::oldest, "oldest"},
        {RuleImageFolderSelection::first, "first"},
        {RuleImageFolderSelection::last, "last"},
    };
};

/// The file-name filter of a folder source, stored as {"source", "text"?, reference keys?}.
/// An unknown source text reads as `any` with `hasValidSource` false.
struct RuleImageFolderFilter {
    RuleImageFolderFilterSource source = RuleImageFolderFilterSource::any;
    QString customText;
    /// Read and written whatever the source.
    std::optional<RuleVariableReference> variable;
    bool hasValidSource = true;

    /// Anything but a dictionary reads as `any`. Never fails.
    static RuleImageFolderFilter fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// A valid source; a text that is not blank for custom text, a reference for a variable.
    bool isConfigured() const;

    friend bool operator==(const RuleImageFolderFilter&, const RuleImageFolderFilter&) = default;
};

/// The input image of an image action: the "sourceImage" parameter.
///
/// Stored as {"source", "path"?, "folderPath"?, "nameFilter", "typeFilter", "selection",
/// reference keys?}. Paths are kept exactly as stored (a leading "~" included) so that they
/// round-trip; trimming and home expansion happen where the image is resolved. Unknown option
/// texts clear a validity flag and are written back as the fallback case.
struct RuleImageSourceConfiguration {
    RuleImageSourceKind source = RuleImageSourceKind::image;
    QString path;
    QString folderPath;
    RuleImageFolderFilter nameFilter;
    RuleImageFolderType type = RuleImageFolderType::any;
    RuleImageFolderSelection selection = RuleImageFolderSelection::newest;
    /// Read and written whatever the source, so switching the source in the editor loses
    /// nothing.
    std::optional<RuleVariableReference> variable;
    bool hasValidSource = true;
    bool hasValidType = true;
    bool hasValidSelection = true;

    /// Anything but a dictionary reads as an empty dictionary: an image source without a path
    /// whose selection is `first` (a stored value without "selection" reads as `first`, unlike
    /// the default record). Without a "source", a readable reference makes a variable source.
    /// Never fails.
    static RuleImageSourceConfiguration fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// Valid options, and what the source needs: a path that is not blank, a reference, or a
    /// folder path that is not blank with a configured name filter. Files are not looked at.
    bool isConfigured() const;
    /// The variables the source uses: its Image Variable, or a folder filter's variable. A
    /// reference held under another source is not reported.
    QList<RuleVariableReference> variableReferences() const;

    /// The default record encoded: {"source": "image", "nameFilter": {"source": "any"},
    /// "typeFilter": "any", "selection": "newest"}; the catalogue's default for image
    /// parameters.
    static const RuleComponentValue& defaultComponentValue();

    friend bool operator==(const RuleImageSourceConfiguration&,
                           const RuleImageSourceConfiguration&) = default;
};

enum class RuleImageResizeMode {
    fitWithin,  ///< scale down to fit a maximum width and height
    percentage, ///< scale by a percentage
};

template <> struct RuleRawValues<RuleImageResizeMode> {
    static constexpr std::pair<RuleImageResizeMode, const char*> cases[] = {
        {RuleImageResizeMode::fitWithin, "fit-within"},
        {RuleImageResizeMode::percentage, "percentage"},
    };
};

/// The "resize" parameter of the resize action: {"resizeMode", "maximumWidth",
/// "maximumHeight", "scale"}, the numbers whole. No range is enforced when reading.
struct RuleImageResizeOptions {
    RuleImageResizeMode mode = RuleImageResizeMode::fitWithin;
    qint64 maximumWidth = 1920;
    qint64 maximumHeight = 1080;
    /// Percent.
    qint64 scale = 50;
    bool hasValidMode = true;

    /// A valid mode; in percentage mode a scale of 1 to 1000, in fit-within mode maximum sizes of
    /// 1 to 32768.
    bool isConfigured() const;

    friend bool operator==(const RuleImageResizeOptions&, const RuleImageResizeOptions&) = default;
};

/// Reads resize options; a non-dictionary counts as empty, a missing or unreadable number
/// takes its default (a number that is not whole is unreadable). Never fails.
RuleImageResizeOptions imageResizeOptions(const RuleComponentValue& value);

enum class RuleImageConversionFormat { png, jpeg, heic, tiff };

template <> struct RuleRawValues<RuleImageConversionFormat> {
    static constexpr std::pair<RuleImageConversionFormat, const char*> cases[] = {
        {RuleImageConversionFormat::png, "png"},
        {RuleImageConversionFormat::jpeg, "jpeg"},
        {RuleImageConversionFormat::heic, "heic"},
        {RuleImageConversionFormat::tiff, "tiff"},
    };
};

struct RuleImageConversionFormatSelection {
    RuleImageConversionFormat format = RuleImageConversionFormat::png;
    bool isValid = true;

    friend bool operator==(const RuleImageConversionFormatSelection&,
                           const RuleImageConversionFormatSelection&) = default;
};

/// The "format" of a conversion parameter: a raw value gives its format; any other string
/// gives `png`, not valid; a missing or non-string entry, or a non-dictionary, gives `png`,
/// valid. Never fails.
RuleImageConversionFormatSelection imageConversionFormat(const RuleComponentValue& value);

} // namespace mivo
