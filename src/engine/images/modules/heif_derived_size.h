#pragma once

#include <QtGlobal>
#include <optional>

namespace mivo {

/// What a HEIF file's primary item is, read from its boxes (ISO/IEC 23008-12).
struct HeifPrimaryCanvas {
    enum class Kind {
        /// A coded image: its size is the one its "ispe" property declares.
        coded,
        /// A grid or overlay: libheif draws it on a canvas of the size its own description
        /// declares, whatever its "ispe" says.
        derived,
        /// The boxes could not be followed to an answer, or the item is of another derived kind.
        unknown,
    };
    Kind kind = Kind::unknown;
    /// The canvas of a derived item.
    qint64 width = 0;
    qint64 height = 0;
};

/// The primary item of the HEIF file in `data`: libheif 1.15 allocates the canvas of a grid
/// ("grid") or overlay ("iovl") image from the item's own description, without a limit on its
/// pixels, so that size has to be known before a decode. Pure; never reads past `size`.
HeifPrimaryCanvas heifPrimaryCanvas(const uchar* data, qsizetype size);

} // namespace mivo
