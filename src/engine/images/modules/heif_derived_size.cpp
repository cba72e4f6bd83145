#include "engine/images/modules/heif_derived_size.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace mivo {

namespace {

/// A bounded reader over a byte range; a read past the end marks it failed and gives 0.
class Bytes {
public:
    Bytes(const unsigned char* data, std::ptrdiff_t size)
        : m_data(data)
        , m_size(size) {}

    bool failed() const { return m_failed; }
    std::ptrdiff_t position() const { return m_position; }
    std::ptrdiff_t remaining() const { return m_size - m_position; }

    std::uint64_t read(int bytes) {
        if (bytes < 0 || bytes > 8 || remaining() < bytes) {
            m_failed = true;
            m_position = m_size;
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = value << 8 | m_data[m_position + i];
        }
        m_position += bytes;
        return value;
    }
    void fail() {
        m_failed = true;
        m_position = m_size;
    }
    void skip(std::ptrdiff_t bytes) {
        if (bytes < 0 || remaining() < bytes) {
            m_failed = true;
            m_position = m_size;
            return;
        }
        m_position += bytes;
    }
    Bytes sub(std::ptrdiff_t from, std::ptrdiff_t length) const {
        if (from < 0 || length < 0 || from > m_size || m_size - from < length) {
            Bytes none(m_data, 0);
            none.m_failed = true;
            return none;
        }
        return Bytes(m_data + from, length);
    }
    const unsigned char* data() const { return m_data; }

private:
    const unsigned char* m_data;
    std::ptrdiff_t m_size;
    std::ptrdiff_t m_position = 0;
    bool m_failed = false;
};

struct Box {
    std::uint32_t type = 0;
    /// The payload, after the header.
    std::ptrdiff_t start = 0;
    std::ptrdiff_t length = 0;
};

constexpr std::uint32_t fourCC(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

/// The next box of `range` (positions relative to `range`'s data), or none at its end or on a
/// box that does not fit.
std::optional<Box> nextBox(Bytes& range) {
    if (range.remaining() < 8) {
        return std::nullopt;
    }
    const std::ptrdiff_t begin = range.position();
    std::uint64_t size = range.read(4);
    const std::uint32_t type = std::uint32_t(range.read(4));
    if (size == 1) {
        size = range.read(8);
    } else if (size == 0) {
        size = std::uint64_t(range.remaining() + (range.position() - begin));
    }
    const std::ptrdiff_t header = range.position() - begin;
    if (range.failed() || size < std::uint64_t(header) ||
        size - std::uint64_t(header) > std::uint64_t(range.remaining())) {
        range.fail();
        return std::nullopt;
    }
    const std::ptrdiff_t length = std::ptrdiff_t(size) - header;
    Box box{type, range.position(), length};
    range.skip(length);
    return box;
}

/// The children of the box's payload, from `offset` bytes into it.
template <typename Visit>
bool forEachChild(const Bytes& parent, const Box& box, std::ptrdiff_t offset, Visit visit) {
    if (box.length < offset) {
        return false;
    }
    Bytes children = parent.sub(box.start + offset, box.length - offset);
    while (const std::optional<Box> child = nextBox(children)) {
        visit(children, *child);
    }
    // Bytes left over are a box that does not fit its parent, which libheif may still read.
    return !children.failed() && children.remaining() == 0;
}

struct Location {
    int constructionMethod = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

std::optional<Location> itemLocation(Bytes iloc, std::uint32_t itemID) {
    const std::uint64_t version = iloc.read(1);
    iloc.skip(3);
    const int sizes = int(iloc.read(2));
    const int offsetSize = sizes >> 12 & 0xF;
    const int lengthSize = sizes >> 8 & 0xF;
    const int baseOffsetSize = sizes >> 4 & 0xF;
    const int indexSize = version == 1 || version == 2 ? (sizes & 0xF) : 0;
    if (version > 2) {
        return std::nullopt;
    }
    const std::uint64_t count = iloc.read(version < 2 ? 2 : 4);
    for (std::uint64_t item = 0; item < count && !iloc.failed(); ++item) {
        const std::uint64_t id = iloc.read(version < 2 ? 2 : 4);
        int constructionMethod = 0;
        if (version >= 1) {
            constructionMethod = int(iloc.read(2) & 0xF);
        }
        iloc.skip(2); // data_reference_index
        const std::uint64_t baseOffset = iloc.read(baseOffsetSize);
        const std::uint64_t extents = iloc.read(2);
        std::optional<Location> first;
        for (std::uint64_t extent = 0; extent < extents && !iloc.failed(); ++extent) {
            iloc.read(indexSize);
            const std::uint64_t offset = iloc.read(offsetSize);
            const std::uint64_t length = iloc.read(lengthSize);
            if (extent == 0) {
                first = Location{constructionMethod, baseOffset + offset, length};
            }
        }
        if (id == itemID && !iloc.failed()) {
            return first;
        }
    }
    return std::nullopt;
}

struct Item {
    std::uint32_t id = 0;
    std::uint32_t type = 0;
};

/// The items the "iinf" box lists; none when an entry cannot be read.
std::optional<std::vector<Item>> items(const Bytes& meta, const Box& iinf) {
    Bytes header = meta.sub(iinf.start, iinf.length);
    const std::uint64_t version = header.read(1);
    header.skip(3);
    header.read(version == 0 ? 2 : 4);
    if (header.failed()) {
        return std::nullopt;
    }
    std::vector<Item> found;
    bool readable = true;
    const bool followed =
        forEachChild(meta, iinf, header.position(), [&](const Bytes& children, const Box& infe) {
            if (infe.type != fourCC("infe")) {
                return;
            }
            Bytes entry = children.sub(infe.start, infe.length);
            const std::uint64_t entryVersion = entry.read(1);
            entry.skip(3);
            if (entryVersion < 2) {
                return; // no item type: never a derived image
            }
            const std::uint64_t id = entry.read(entryVersion == 2 ? 2 : 4);
            entry.skip(2); // item_protection_index
            const std::uint32_t type = std::uint32_t(entry.read(4));
            if (entry.failed()) {
                readable = false;
                return;
            }
            found.push_back({std::uint32_t(id), type});
        });
    if (!followed || !readable) {
        return std::nullopt;
    }
    return found;
}

bool isImageItem(const std::vector<Item>& listed, std::uint64_t id) {
    // The item types libheif 1.15 reads as images.
    static constexpr std::uint32_t imageTypes[] = {fourCC("hvc1"), fourCC("grid"), fourCC("iden"),
                                                   fourCC("iovl"), fourCC("av01")};
    return std::any_of(listed.cbegin(), listed.cend(), [id](const Item& item) {
        return item.id == id &&
               std::find(std::begin(imageTypes), std::end(imageTypes), item.type) != std::end(imageTypes);
    });
}

/// Whether every item that a derivation ("dimg") or an auxiliary image ("auxl") names, on
/// either side, is an image item: libheif 1.15 asserts so while decoding, and a failed
/// assertion would end the whole process.
bool referencesNameImages(const Bytes& meta, const Box& iref, const std::vector<Item>& listed) {
    Bytes header = meta.sub(iref.start, iref.length);
    const std::uint64_t version = header.read(1);
    header.skip(3);
    if (header.failed() || version > 1) {
        return false;
    }
    const int idBytes = version == 0 ? 2 : 4;
    bool sound = true;
    const bool followed = forEachChild(meta, iref, 4, [&](const Bytes& children, const Box& reference) {
        if (reference.type != fourCC("dimg") && reference.type != fourCC("auxl")) {
            return;
        }
        Bytes entry = children.sub(reference.start, reference.length);
        const std::uint64_t from = entry.read(idBytes);
        const std::uint64_t count = entry.read(2);
        sound = sound && !entry.failed() && isImageItem(listed, from);
        for (std::uint64_t i = 0; i < count && sound; ++i) {
            const std::uint64_t to = entry.read(idBytes);
            sound = !entry.failed() && isImageItem(listed, to);
        }
    });
    return followed && sound;
}

} // namespace

std::optional<std::vector<HeifDerivedCanvas>> heifDerivedCanvases(const unsigned char* data,
                                                                  std::ptrdiff_t size) {
    Bytes file(data, size);
    std::optional<Box> meta;
    while (const std::optional<Box> box = nextBox(file)) {
        if (box->type == fourCC("meta")) {
            meta = box;
            break;
        }
    }
    if (!meta) {
        return std::nullopt;
    }
    std::optional<Box> iinf;
    std::optional<Box> iloc;
    std::optional<Box> idat;
    std::optional<Box> iref;
    const Bytes whole(data, size);
    // "meta" is a full box: four bytes of version and flags before its children, whose
    // positions are relative to what follows them.
    const bool followed = forEachChild(whole, *meta, 4, [&](const Bytes&, const Box& box) {
        if (box.type == fourCC("iinf") && !iinf) {
            iinf = box;
        } else if (box.type == fourCC("iloc") && !iloc) {
            iloc = box;
        } else if (box.type == fourCC("idat") && !idat) {
            idat = box;
        } else if (box.type == fourCC("iref") && !iref) {
            iref = box;
        }
    });
    if (!followed || !iinf || meta->length < 4) {
        return std::nullopt;
    }
    const Bytes metaPayload = whole.sub(meta->start + 4, meta->length - 4);
    const std::optional<std::vector<Item>> listed = items(metaPayload, *iinf);
    if (!listed) {
        return std::nullopt;
    }
    if (iref && !referencesNameImages(metaPayload, *iref, *listed)) {
        return std::nullopt;
    }
    std::vector<HeifDerivedCanvas> canvases;
    for (const Item& item : *listed) {
        const bool grid = item.type == fourCC("grid");
        if (!grid && item.type != fourCC("iovl")) {
            continue;
        }
        if (!iloc) {
            return std::nullopt;
        }
        const std::optional<Location> location =
            itemLocation(metaPayload.sub(iloc->start, iloc->length), item.id);
        if (!location || location->offset > std::uint64_t(size) || location->length > std::uint64_t(size)) {
            return std::nullopt;
        }
        Bytes description(nullptr, 0);
        if (location->constructionMethod == 0) {
            description = whole.sub(std::ptrdiff_t(location->offset), std::ptrdiff_t(location->length));
        } else if (location->constructionMethod == 1 && idat) {
            description = metaPayload.sub(idat->start, idat->length)
                              .sub(std::ptrdiff_t(location->offset), std::ptrdiff_t(location->length));
        } else {
            return std::nullopt;
        }
        description.skip(1); // version
        const std::uint64_t flags = description.read(1);
        const int fieldBytes = (flags & 1) != 0 ? 4 : 2;
        if (grid) {
            description.skip(2); // rows and columns, each minus one
        } else {
            description.skip(8); // the fill colour's four 16-bit channels
        }
        const std::uint64_t width = description.read(fieldBytes);
        const std::uint64_t height = description.read(fieldBytes);
        if (description.failed()) {
            return std::nullopt;
        }
        canvases.push_back({std::int64_t(width), std::int64_t(height)});
    }
    return canvases;
}

} // namespace mivo
