#pragma once

// What Mivo and its HEIF helper program (mivo_heif_helper) hand each other. The helper runs one
// request and ends: "decode <maximum side> <maximum pixels>" reads the HEIF file open on
// descriptor 3, "encode" the request at the start of descriptor 3 (a memfd); both answer into the
// memfd open on descriptor 4 and by their exit status. Standard input is /dev/null, standard
// error Mivo's. A helper that ends by a signal, or with a status not listed here, failed.
// Plain C++ (no Qt): the helper links libheif and the C++ runtime only.

#include <cstddef>
#include <cstdint>

namespace mivo::heif_helper {

inline constexpr int kInputDescriptor = 3;
inline constexpr int kOutputDescriptor = 4;

inline constexpr char kDecodeCommand[] = "decode";
inline constexpr char kEncodeCommand[] = "encode";

/// The helper's exit statuses.
enum ExitStatus : int {
    /// Decoded: the answer header and the pixels are in the output; encoded: the file is.
    kDone = 0,
    /// The file is no HEIF image libheif can decode, or the encoder refused the image.
    kFailed = 1,
    /// The image is larger than the limits (decoding only).
    kTooLarge = 2,
    /// libheif has no HEVC decoder (or encoder) here.
    kUnsupported = 3,
    /// A request the helper cannot take (arguments, descriptors, memory): Mivo's fault, not the
    /// file's.
    kBadRequest = 4,
};

/// Pixels start this far into a memfd: a page boundary, so that they can be mapped apart.
inline constexpr std::size_t kPixelsOffset = 4096;

inline constexpr std::uint32_t kDecodedMagic = 0x4d484431; // "MHD1"
inline constexpr std::uint32_t kEncodeMagic = 0x4d484531;  // "MHE1"

/// At the start of the output of a decode, the pixels at kPixelsOffset: `height` rows of
/// `stride` bytes, each `width` pixels of 8-bit R, G, B (and A when `channels` is 4).
struct DecodedHeader {
    std::uint32_t magic = kDecodedMagic;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;
    std::uint64_t stride = 0;
};

/// At the start of the input of an encode, the pixels at kPixelsOffset: `height` rows of
/// `stride` bytes; opaque (`alpha` 0) each pixel a 32-bit word 0xffRRGGBB in the machine's
/// byte order, else 8-bit R, G, B, A.
struct EncodeRequest {
    std::uint32_t magic = kEncodeMagic;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t alpha = 0;
    std::uint64_t stride = 0;
    /// 0 to 100, or -1 for the encoder's default.
    std::int32_t quality = -1;
};

/// A setting of the HEVC encoder (x265) given on top of libheif's defaults, named as libheif's
/// heif_encoder_set_parameter takes it.
struct EncoderParameter {
    const char* name;
    const char* value;
};

/// The encoder settings. Rate-distortion level 3 in place of the "slow" preset's 4, and coding
/// units of at most 32 × 32 in place of 64 × 64 (twice the rows of the picture's wavefront, which
/// its threads encode side by side): a 12-megapixel photograph-like image at qualities 50, 85 and
/// 95 came out no larger and as close to its source (within 0.05 dB of luma PSNR), in less time.
inline constexpr EncoderParameter kEncoderParameters[] = {{"x265:rd", "3"}, {"x265:ctu", "32"}};

} // namespace mivo::heif_helper
