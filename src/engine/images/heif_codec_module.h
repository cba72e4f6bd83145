#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

namespace mivo {

/// How the HEIF module's decoding of one file ended.
enum class HeifDecodeOutcome { decoded, unreadable, tooLarge };

/// The size limits a decoded image must keep; the module refuses a larger declared size
/// before any pixel is decoded.
struct HeifDecodeLimits {
    qint64 maximumSide = 0;
    qint64 maximumPixels = 0;
};

struct HeifDecodeAnswer {
    HeifDecodeOutcome outcome = HeifDecodeOutcome::unreadable;
    /// When decoded: the primary image with its rotation, mirroring and crop applied, 8 bits a
    /// channel (RGB888, or RGBA8888 when the file has alpha).
    QImage image;
};

/// The module's entry points, found by kHeifCodecModuleEntryPoint. Blocking; any thread, several
/// at once.
struct HeifCodecModuleFunctions {
    /// Whether libheif has a decoder, and an encoder, for HEVC-coded images.
    bool (*canDecode)();
    bool (*canEncode)();
    /// Decodes the primary image of the HEIF file in `data` (`size` bytes, which stay valid
    /// for the call); never throws.
    void (*decode)(const uchar* data, qsizetype size, const HeifDecodeLimits& limits,
                   HeifDecodeAnswer& answer);
    /// Encodes `image` as one HEVC-coded HEIC image into `encoded`; `quality` 0 to 100, or -1
    /// for the encoder's default. False when libheif refused it; never throws.
    bool (*encode)(const QImage& image, int quality, QByteArray& encoded);
};

/// A setting of the HEVC encoder (x265) given on top of libheif's defaults, named as libheif's
/// heif_encoder_set_parameter takes it.
struct HeifEncoderParameter {
    const char* name;
    const char* value;
};

/// The module's encoder settings. Rate-distortion level 3 in place of the "slow" preset's 4, and
/// coding units of at most 32 × 32 in place of 64 × 64 (twice the rows of the picture's
/// wavefront, which its threads encode side by side): a 12-megapixel photograph-like image at
/// qualities 50, 85 and 95 came out no larger and as close to its source (within 0.05 dB of luma
/// PSNR), in less time.
inline constexpr HeifEncoderParameter kHeifEncoderParameters[] = {{"x265:rd", "3"}, {"x265:ctu", "32"}};

using HeifCodecModuleEntry = const HeifCodecModuleFunctions* (*)();
inline constexpr char kHeifCodecModuleEntryPoint[] = "mivo_heif_codec_functions";

} // namespace mivo
