#pragma once

// The HEIF helper's reading and writing of HEIC through libheif, over plain buffers. Only the
// helper program (and the decoder's fuzz target) runs this code: libheif 1.15 asserts on some
// damaged files, and a failed assertion ends the process that holds it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mivo::heif_helper {

/// Whether libheif has a decoder, and an encoder, for HEVC-coded images.
bool canDecode();
bool canEncode();

/// How the decoding of one file ended.
enum class DecodeOutcome { decoded, unreadable, tooLarge };

/// The size limits a decoded image must keep; a larger declared size is refused before any
/// pixel is decoded.
struct DecodeLimits {
    std::int64_t maximumSide = 0;
    std::int64_t maximumPixels = 0;
};

/// Where the decoded pixels go: called once, with the image's size and channels (3: R, G, B;
/// 4: with A), right before they are copied; gives the first row and sets the stride between
/// rows, or gives null when it has no room.
using PixelDestination =
    std::function<std::uint8_t*(int width, int height, int channels, std::size_t& stride)>;

/// Decodes the primary image of the HEIF file in `data` (`size` bytes), with its rotation,
/// mirroring and crop applied, to 8 bits a channel. Never throws.
DecodeOutcome decode(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                     const PixelDestination& destination);

/// The pixels of an image to encode: `height` rows `stride` bytes apart; opaque, a 32-bit word
/// 0xffRRGGBB a pixel (the machine's byte order); with alpha, 8-bit R, G, B, A.
struct EncodeSource {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    bool alpha = false;
};

/// Encodes the image as one HEVC-coded HEIC image into `encoded`; `quality` 0 to 100, or -1 for
/// the encoder's default. False when libheif refused it. Never throws.
bool encode(const EncodeSource& source, int quality, std::vector<std::uint8_t>& encoded);

} // namespace mivo::heif_helper
