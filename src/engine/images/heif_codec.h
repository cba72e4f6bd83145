#pragma once

#include "engine/images/rule_image_action_error.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <variant>

namespace mivo {

/// Whether HEIC files can be read, and written, here: the HEIF module loads and its libheif
/// has an HEVC decoder (libde265), and encoder (x265). Asked of the module once per process
/// (the first call loads it); any thread.
bool heicReadingAvailable();
bool heicWritingAvailable();

/// The type identifier of a HEIF file told by its leading "ftyp" box in `head` (the file's first
/// bytes; 64 are plenty): "public.heic" when a brand names HEVC-coded images, "public.heif" for
/// a file of HEIF's generic brands only; empty for anything else (AVIF among them). Pure.
QString heifTypeIdentifier(const QByteArray& head);

/// Decodes the primary image of the HEIF file in `data` (`size` bytes), with its rotation,
/// mirroring and crop applied. A declared size outside the image limits is refused before a
/// pixel is decoded. Blocking: off the main thread. Gives `unreadableSource` for damaged
/// content or when the module cannot be loaded, `imageTooLarge` past the limits.
std::variant<QImage, RuleImageActionError::Case> decodeHeif(const uchar* data, qsizetype size);

/// `image` encoded as a HEIC file at `quality` (0 to 100; -1: the encoder's default). Blocking:
/// off the main thread. Throws RuleImageActionError `unsupportedFormat` when HEIC cannot be
/// written here, `fileWriteFailed` when the encoder refused the image.
QByteArray encodeHeic(const QImage& image, int quality);

} // namespace mivo
