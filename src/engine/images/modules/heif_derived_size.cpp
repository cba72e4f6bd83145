#include "engine/images/modules/heif_derived_size.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace mivo {

namespace {

/// A bounded reader over a byte range; a read past the end marks it failed and gives 0.
class Bytes {
public:
    Bytes(const uchar* data, qsizetype size)
        : m_data(data)
        , m_size(size) {}

    bool failed() const { return m_failed; }
    qsizetype position() const { return m_position; }
    qsizetype remaining() const { return m_size - m_position; }

    quint64 read(int bytes) {
        if (bytes < 0 || bytes > 8 || remaining() < bytes) {
            m_failed = true;
            m_position = m_size;
            return 0;
        }
        quint64 value = 0;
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
    void skip(qsizetype bytes) {
        if (bytes < 0 || remaining() < bytes) {
            m_failed = true;
            m_position = m_size;
            return;
        }
        m_position += bytes;
    }
    Bytes sub(qsizetype from, qsizetype length) const {
        if (from < 0 || length < 0 || from > m_size || m_size - from < length) {
            Bytes none(m_data, 0);
            none.m_failed = true;
            return none;
        }
        return Bytes(m_data + from, length);
    }
    const uchar* data() const { return m_data; }

private:
    const uchar* m_data;
    qsizetype m_size;
    qsizetype m_position = 0;
    bool m_failed = false;
};

struct Box {
    quint32 type = 0;
    /// The payload, after the header.
    qsizetype start = 0;
    qsizetype length = 0;
};

constexpr quint32 fourCC(const char (&name)[5]) {
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8 |
           quint32(quint8(name[3]));
}

/// The next box of `range` (positions relative to `range`'s data), or none at its end or on a
/// box that does not fit.
std::optional<Box> nextBox(Bytes& range) {
    if (range.remaining() < 8) {
        return std::nullopt;
    }
    const qsizetype begin = range.position();
    quint64 size = range.read(4);
    const quint32 type = quint32(range.read(4));
    if (size == 1) {
        size = range.read(8);
    } else if (size == 0) {
        size = quint64(range.remaining() + (range.position() - begin));
    }
    const qsizetype header = range.position() - begin;
    if (range.failed() || size < quint64(header) || size - quint64(header) > quint64(range.remaining())) {
        range.fail();
        return std::nullopt;
    }
    const qsizetype length = qsizetype(size) - header;
    Box box{type, range.position(), length};
    range.skip(length);
    return box;
}

/// The children of the box's payload, from `offset` bytes into it.
template <typename Visit>
bool forEachChild(const Bytes& parent, const Box& box, qsizetype offset, Visit visit) {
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
    quint64 offset = 0;
    quint64 length = 0;
};

std::optional<Location> itemLocation(Bytes iloc, quint32 itemID) {
    const quint64 version = iloc.read(1);
    iloc.skip(3);
    const int sizes = int(iloc.read(2));
    const int offsetSize = sizes >> 12 & 0xF;
    const int lengthSize = sizes >> 8 & 0xF;
    const int baseOffsetSize = sizes >> 4 & 0xF;
    const int indexSize = version == 1 || version == 2 ? (sizes & 0xF) : 0;
    if (version > 2) {
        return std::nullopt;
    }
    const quint64 count = iloc.read(version < 2 ? 2 : 4);
    for (quint64 item = 0; item < count && !iloc.failed(); ++item) {
        const quint64 id = iloc.read(version < 2 ? 2 : 4);
        int constructionMethod = 0;
        if (version >= 1) {
            constructionMethod = int(iloc.read(2) & 0xF);
        }
        iloc.skip(2); // data_reference_index
        const quint64 baseOffset = iloc.read(baseOffsetSize);
        const quint64 extents = iloc.read(2);
        std::optional<Location> first;
        for (quint64 extent = 0; extent < extents && !iloc.failed(); ++extent) {
            iloc.read(indexSize);
            const quint64 offset = iloc.read(offsetSize);
            const quint64 length = iloc.read(lengthSize);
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
    quint32 id = 0;
    quint32 type = 0;
};

/// The items the "iinf" box lists; none when an entry cannot be read.
std::optional<QList<Item>> items(const Bytes& meta, const Box& iinf) {
    Bytes header = meta.sub(iinf.start, iinf.length);
    const quint64 version = header.read(1);
    header.skip(3);
    header.read(version == 0 ? 2 : 4);
    if (header.failed()) {
        return std::nullopt;
    }
    QList<Item> found;
    bool readable = true;
    const bool followed =
        forEachChild(meta, iinf, header.position(), [&](const Bytes& children, const Box& infe) {
            if (infe.type != fourCC("infe")) {
                return;
            }
            Bytes entry = children.sub(infe.start, infe.length);
            const quint64 entryVersion = entry.read(1);
            entry.skip(3);
            if (entryVersion < 2) {
                return; // no item type: never a derived image
            }
            const quint64 id = entry.read(entryVersion == 2 ? 2 : 4);
            entry.skip(2); // item_protection_index
            const quint32 type = quint32(entry.read(4));
            if (entry.failed()) {
                readable = false;
                return;
            }
            found.append({quint32(id), type});
        });
    if (!followed || !readable) {
        return std::nullopt;
    }
    return found;
}

bool isImageItem(const QList<Item>& listed, quint64 id) {
    // The item types libheif 1.15 reads as images.
    static constexpr quint32 imageTypes[] = {fourCC("hvc1"), fourCC("grid"), fourCC("iden"), fourCC("iovl"),
                                             fourCC("av01")};
    return std::any_of(listed.cbegin(), listed.cend(), [id](const Item& item) {
        return item.id == id &&
               std::find(std::begin(imageTypes), std::end(imageTypes), item.type) != std::end(imageTypes);
    });
}

/// Whether every item that a derivation ("dimg") or an auxiliary image ("auxl") names, on
/// either side, is an image item: libheif 1.15 asserts so while decoding, and a failed
/// assertion would end the whole process.
bool referencesNameImages(const Bytes& meta, const Box& iref, const QList<Item>& listed) {
    Bytes header = meta.sub(iref.start, iref.length);
    const quint64 version = header.read(1);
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
        const quint64 from = entry.read(idBytes);
        const quint64 count = entry.read(2);
        sound = sound && !entry.failed() && isImageItem(listed, from);
        for (quint64 i = 0; i < count && sound; ++i) {
            const quint64 to = entry.read(idBytes);
            sound = !entry.failed() && isImageItem(listed, to);
        }
    });
    return followed && sound;
}

} // namespace

std::optional<QList<HeifDerivedCanvas>> heifDerivedCanvases(const uchar* data, qsizetype size) {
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
    const std::optional<QList<Item>> listed = items(metaPayload, *iinf);
    if (!listed) {
        return std::nullopt;
    }
    if (iref && !referencesNameImages(metaPayload, *iref, *listed)) {
        return std::nullopt;
    }
    QList<HeifDerivedCanvas> canvases;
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
        if (!location || location->offset > quint64(size) || location->length > quint64(size)) {
            return std::nullopt;
        }
        Bytes description(nullptr, 0);
        if (location->constructionMethod == 0) {
            description = whole.sub(qsizetype(location->offset), qsizetype(location->length));
        } else if (location->constructionMethod == 1 && idat) {
            description = metaPayload.sub(idat->start, idat->length)
                              .sub(qsizetype(location->offset), qsizetype(location->length));
        } else {
            return std::nullopt;
        }
        description.skip(1); // version
        const quint64 flags = description.read(1);
        const int fieldBytes = (flags & 1) != 0 ? 4 : 2;
        if (grid) {
            description.skip(2); // rows and columns, each minus one
        } else {
            description.skip(8); // the fill colour's four 16-bit channels
        }
        const quint64 width = description.read(fieldBytes);
        const quint64 height = description.read(fieldBytes);
        if (description.failed()) {
            return std::nullopt;
        }
        canvases.append({qint64(width), qint64(height)});
    }
    return canvases;
}

} // namespace mivo
