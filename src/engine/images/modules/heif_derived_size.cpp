#include "engine/images/modules/heif_derived_size.h"

#include <cstring>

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
    return !children.failed();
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

/// The type of item `itemID` in the "iinf" box.
std::optional<quint32> itemType(const Bytes& meta, const Box& iinf, quint32 itemID) {
    Bytes header = meta.sub(iinf.start, iinf.length);
    const quint64 version = header.read(1);
    header.skip(3);
    header.read(version == 0 ? 2 : 4);
    if (header.failed()) {
        return std::nullopt;
    }
    std::optional<quint32> found;
    forEachChild(meta, iinf, header.position(), [&](const Bytes& children, const Box& infe) {
        if (infe.type != fourCC("infe") || found) {
            return;
        }
        Bytes entry = children.sub(infe.start, infe.length);
        const quint64 entryVersion = entry.read(1);
        entry.skip(3);
        if (entryVersion < 2) {
            return;
        }
        const quint64 id = entry.read(entryVersion == 2 ? 2 : 4);
        entry.skip(2); // item_protection_index
        const quint32 type = quint32(entry.read(4));
        if (!entry.failed() && id == itemID) {
            found = type;
        }
    });
    return found;
}

} // namespace

HeifPrimaryCanvas heifPrimaryCanvas(const uchar* data, qsizetype size) {
    const HeifPrimaryCanvas unknown;
    Bytes file(data, size);
    std::optional<Box> meta;
    while (const std::optional<Box> box = nextBox(file)) {
        if (box->type == fourCC("meta")) {
            meta = box;
            break;
        }
    }
    if (!meta) {
        return unknown;
    }
    std::optional<quint32> primary;
    std::optional<Box> iinf;
    std::optional<Box> iloc;
    std::optional<Box> idat;
    const Bytes whole(data, size);
    // "meta" is a full box: four bytes of version and flags before its children.
    forEachChild(whole, *meta, 4, [&](const Bytes& children, const Box& box) {
        Bytes payload = children.sub(box.start, box.length);
        if (box.type == fourCC("pitm") && !primary) {
            const quint64 version = payload.read(1);
            payload.skip(3);
            const quint64 id = payload.read(version == 0 ? 2 : 4);
            if (!payload.failed()) {
                primary = quint32(id);
            }
        } else if (box.type == fourCC("iinf") && !iinf) {
            iinf = box;
        } else if (box.type == fourCC("iloc") && !iloc) {
            iloc = box;
        } else if (box.type == fourCC("idat") && !idat) {
            idat = box;
        }
    });
    // The children's positions are relative to the meta payload.
    const Bytes metaPayload = whole.sub(meta->start + 4, meta->length - 4);
    if (!primary || !iinf) {
        return unknown;
    }
    const std::optional<quint32> type = itemType(metaPayload, *iinf, *primary);
    if (!type) {
        return unknown;
    }
    const bool grid = *type == fourCC("grid");
    if (!grid && *type != fourCC("iovl")) {
        // Identity-derived items ("iden") wrap another item, possibly a grid: not followed.
        return *type == fourCC("iden") ? unknown : HeifPrimaryCanvas{HeifPrimaryCanvas::Kind::coded, 0, 0};
    }
    if (!iloc) {
        return unknown;
    }
    const std::optional<Location> location =
        itemLocation(metaPayload.sub(iloc->start, iloc->length), *primary);
    if (!location || location->offset > quint64(size) || location->length > quint64(size)) {
        return unknown;
    }
    Bytes description(nullptr, 0);
    if (location->constructionMethod == 0) {
        description = whole.sub(qsizetype(location->offset), qsizetype(location->length));
    } else if (location->constructionMethod == 1 && idat) {
        description = metaPayload.sub(idat->start, idat->length)
                          .sub(qsizetype(location->offset), qsizetype(location->length));
    } else {
        return unknown;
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
        return unknown;
    }
    return {HeifPrimaryCanvas::Kind::derived, qint64(width), qint64(height)};
}

} // namespace mivo
