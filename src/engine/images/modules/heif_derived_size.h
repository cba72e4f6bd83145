#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mivo {

/// The canvas a derived image item of a HEIF file is drawn on (ISO/IEC 23008-12).
struct HeifDerivedCanvas {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

/// The canvases of every grid ("grid") and overlay ("iovl") item of the HEIF file in `data`:
/// libheif 1.15 allocates such a canvas from the item's own description, whatever its "ispe"
/// says and without a limit on its pixels, for the primary image and for its alpha plane alike,
/// so these sizes have to be known before a decode. None when the boxes cannot be followed to
/// every such description, or when a derivation or auxiliary reference names an item that is
/// no image (libheif 1.15 asserts that it is one, ending the process). Pure; never reads past
/// `size`.
std::optional<std::vector<HeifDerivedCanvas>> heifDerivedCanvases(const unsigned char* data,
                                                                  std::ptrdiff_t size);

} // namespace mivo
