#include "model/json/json_writer.h"

#include "model/json/large_pages.h"
#include "platform/rule_coded_error.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mivo {

namespace {

// Maps a UTF-16 code unit so that comparing mapped units orders by code point: surrogates
// (which encode code points above U+FFFF) must sort after U+E000..U+FFFF.
inline ushort codePointRank(ushort unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) {
        return unit + 0x2000;
    }
    if (unit >= 0xE000) {
        return unit - 0x800;
    }
    return unit;
}

/// Written as itself: printable ASCII other than the quote, the backslash and the slash.
inline bool isPlainAscii(char16_t unit) {
    return unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\' && unit != u'/';
}

void checkNesting(qsizetype nesting) {
    if (nesting > kJsonMaximumNesting) {
        throw RuleCodedError(QStringLiteral("json_too_deep"),
                             QStringLiteral("The document is nested too deeply to be written."));
    }
}

} // namespace

JsonTextWriter::JsonTextWriter(JsonLayout layout, qsizetype expectedSize)
    : m_pretty(layout == JsonLayout::Pretty) {
    // Uninitialised: pages the text never reaches are never touched.
    m_out.resize(std::max<qsizetype>(expectedSize, 256));
    m_data = m_out.data();
    m_limit = m_out.size();
    preferLargePages(m_data, size_t(m_out.size()));
}

JsonTextWriter::JsonTextWriter(JsonLayout layout, qsizetype blockBytes,
                               std::function<void(QByteArrayView)> sink)
    : m_pretty(layout == JsonLayout::Pretty)
    , m_blockBytes(std::max<qsizetype>(blockBytes, 1))
    , m_sink(std::move(sink)) {
    // Small enough to stay in the cache, so that the text is still there when the sink
    // copies it; the pages are reused for every block.
    m_out.resize(2 * m_blockBytes + 4096);
    m_data = m_out.data();
    m_limit = m_blockBytes;
}

void JsonTextWriter::put(const char* text, qsizetype count) { std::memcpy(room(count), text, size_t(count)); }

void JsonTextWriter::grow(qsizetype count) {
    if (!m_sink) {
        m_out.resize(std::max(2 * m_out.size(), m_size + count));
        m_data = m_out.data();
        m_limit = m_out.size();
        preferLargePages(m_data, size_t(m_out.size()));
        return;
    }
    // Every whole block goes to the sink; the few bytes past it move to the front.
    qsizetype sent = 0;
    while (m_size - sent >= m_blockBytes) {
        m_sink(QByteArrayView(m_data + sent, m_blockBytes));
        sent += m_blockBytes;
    }
    if (sent > 0) {
        std::memmove(m_data, m_data + sent, size_t(m_size - sent));
        m_size -= sent;
    }
    if (m_out.size() < m_size + count) {
        // A text longer than the buffer: it grows for that text alone.
        m_out.resize(m_size + count);
        m_data = m_out.data();
    }
    // Up to the block's end, or for the bytes asked for when they cross it: the next request
    // then finds the block whole.
    m_limit = std::max(m_blockBytes, m_size + count);
}

void JsonTextWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_open.empty()) {
        return;
    }
    Container& array = m_open.back();
    if (!array.isEmpty) {
        put(',');
    }
    array.isEmpty = false;
    newline(qsizetype(m_open.size()));
}

void JsonTextWriter::beforeKey() {
    Container& object = m_open.back();
    if (!object.isEmpty) {
        put(',');
    }
    object.isEmpty = false;
    newline(qsizetype(m_open.size()));
}

void JsonTextWriter::open(char bracket, bool isArray) {
    beforeValue();
    checkNesting(qsizetype(m_open.size()) + 1);
    m_open.push_back({isArray, true});
    put(bracket);
}

void JsonTextWriter::close(char bracket) {
    const bool isEmpty = m_open.back().isEmpty;
    m_open.pop_back();
    if (!isEmpty) {
        newline(qsizetype(m_open.size()));
    }
    put(bracket);
}

void JsonTextWriter::beginObject() { open('{', false); }

void JsonTextWriter::endObject() { close('}'); }

void JsonTextWriter::beginArray() { open('[', true); }

void JsonTextWriter::endArray() { close(']'); }

void JsonTextWriter::key(QStringView key) {
    beforeKey();
    quoted(key);
    m_pretty ? put(" : ", 3) : put(':');
    m_afterKey = true;
}

void JsonTextWriter::key(QLatin1String key) {
    beforeKey();
    quoted(key);
    m_pretty ? put(" : ", 3) : put(':');
    m_afterKey = true;
}

void JsonTextWriter::string(QStringView text) {
    beforeValue();
    quoted(text);
}

void JsonTextWriter::string(QLatin1String text) {
    beforeValue();
    quoted(text);
}

void JsonTextWriter::integer(qint64 value) {
    beforeValue();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    put(buffer, result.ptr - buffer);
}

void JsonTextWriter::number(double value) {
    // QJsonValue keeps some whole doubles as integers; only CBOR tells them apart.
    const QCborValue cbor = QCborValue::fromJsonValue(QJsonValue(value));
    if (cbor.isInteger()) {
        integer(cbor.toInteger());
        return;
    }
    writeDouble(value);
}

void JsonTextWriter::writeDouble(double value) {
    if (!std::isfinite(value)) {
        throw RuleCodedError(QStringLiteral("json_non_finite_number"),
                             QStringLiteral("A number that is not finite cannot be written."));
    }
    beforeValue();
    const QByteArray text = shortestDoubleText(value);
    put(text.constData(), text.size());
}

void JsonTextWriter::boolean(bool value) {
    beforeValue();
    value ? put("true", 4) : put("false", 5);
}

void JsonTextWriter::null() {
    beforeValue();
    put("null", 4);
}

void JsonTextWriter::value(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        null();
        break;
    case QJsonValue::Bool:
        boolean(value.toBool());
        break;
    case QJsonValue::Double: {
        const QCborValue cbor = QCborValue::fromJsonValue(value);
        if (cbor.isInteger()) {
            integer(cbor.toInteger());
        } else {
            writeDouble(value.toDouble());
        }
        break;
    }
    case QJsonValue::String:
        string(value.toString());
        break;
    case QJsonValue::Array: {
        beginArray();
        for (const QJsonValue& element : value.toArray()) {
            this->value(element);
        }
        endArray();
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        std::sort(keys.begin(), keys.end(), codePointLess);
        beginObject();
        for (const QString& name : keys) {
            key(name);
            this->value(object.value(name));
        }
        endObject();
        break;
    }
    }
}

QByteArray JsonTextWriter::take() {
    m_out.resize(m_size);
    QByteArray result = std::move(m_out);
    reset();
    return result;
}

void JsonTextWriter::finish() {
    // Whole blocks first, then the shorter rest.
    grow(0);
    if (m_size > 0) {
        m_sink(QByteArrayView(m_data, m_size));
    }
    reset();
}

void JsonTextWriter::reset() {
    m_out = QByteArray();
    m_data = nullptr;
    m_size = 0;
    m_limit = 0;
    m_open.clear();
    m_afterKey = false;
}

void JsonTextWriter::newline(qsizetype nesting) {
    if (m_pretty) {
        char* const at = room(1 + 2 * nesting);
        *at = '\n';
        std::memset(at + 1, ' ', size_t(2 * nesting));
    }
}

void JsonTextWriter::escape(char16_t unit) {
    static const char hex[] = "0123456789abcdef";
    const char text[6] = {
        '\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF], hex[unit & 0xF]};
    put(text, sizeof text);
}

namespace {

#if defined(__SSE2__)
// The bytes of `bytes` that need an escape or are not ASCII, one bit a byte.
inline int escapedBytes(__m128i bytes) {
    // A byte at or past 0x80 is negative here, so "below the space" catches it too.
    const __m128i escaped = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)), _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x7E))),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')))));
    return _mm_movemask_epi8(escaped);
}

inline int escapedBytesOf(const char* at, qsizetype count) {
    if (count == 8) {
        return escapedBytes(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))) & 0xFF;
    }
    int four;
    std::memcpy(&four, at, 4);
    return escapedBytes(_mm_cvtsi32_si128(four)) & 0xF;
}
#endif

/// Whether every byte of `text` is written as itself.
bool isPlainLatin1(QLatin1String text) {
    const char* const data = text.data();
    const qsizetype size = text.size();
#if defined(__SSE2__)
    // In blocks, the last one overlapping those before it where the size is not a multiple.
    if (size >= 16) {
        for (qsizetype at = 0; at + 16 <= size; at += 16) {
            if (escapedBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at))) != 0) {
                return false;
            }
        }
        return size % 16 == 0 ||
               escapedBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + size - 16))) == 0;
    }
    if (size >= 4) {
        const qsizetype block = size >= 8 ? 8 : 4;
        return escapedBytesOf(data, block) == 0 && escapedBytesOf(data + size - block, block) == 0;
    }
#endif
    return std::all_of(data, data + size, [](char c) { return isPlainAscii(char16_t(uchar(c))); });
}

} // namespace

void JsonTextWriter::textTooLong() const {
    throw RuleCodedError(QStringLiteral("json_text_too_long"),
                         QStringLiteral("A text longer than %1 characters cannot be written.")
                             .arg(QLocale(QLocale::English).toString(qint64(m_longestText))),
                         QJsonObject{{QStringLiteral("limit"), qint64(m_longestText)}});
}

void JsonTextWriter::quoted(QLatin1String text) {
    if (!isPlainLatin1(text)) {
        quoted(QString(text));
        return;
    }
    if (text.size() > m_longestText) {
        textTooLong();
    }
    char* const at = room(text.size() + 2);
    at[0] = '"';
    std::memcpy(at + 1, text.data(), size_t(text.size()));
    at[text.size() + 1] = '"';
}

qsizetype JsonTextWriter::copyPlainAscii(const char16_t* units, qsizetype at, qsizetype length) {
#if defined(__SSE2__)
    // A unit at or past 0x8000 is negative here, so "below the space" catches it too.
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i tilde = _mm_set1_epi16(0x7E);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    const __m128i slash = _mm_set1_epi16('/');
    while (length - at >= 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i escaped = _mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi16(eight, space), _mm_cmpgt_epi16(eight, tilde)),
            _mm_or_si128(_mm_cmpeq_epi16(eight, quote),
                         _mm_or_si128(_mm_cmpeq_epi16(eight, backslash), _mm_cmpeq_epi16(eight, slash))));
        if (_mm_movemask_epi8(escaped) != 0) {
            break;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(room(8)), _mm_packus_epi16(eight, eight));
        at += 8;
    }
#endif
    return at;
}

namespace {

#if defined(__SSE2__)
// The units of `eight` that need an escape or more than one byte, as a mask of two bits a unit.
inline int escapedUnits(__m128i eight) {
    // A unit at or past 0x8000 is negative here, so "below the space" catches it too.
    const __m128i escaped =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(eight, _mm_set1_epi16(0x20)),
                                  _mm_cmpgt_epi16(eight, _mm_set1_epi16(0x7E))),
                     _mm_or_si128(_mm_cmpeq_epi16(eight, _mm_set1_epi16('"')),
                                  _mm_or_si128(_mm_cmpeq_epi16(eight, _mm_set1_epi16('\\')),
                                               _mm_cmpeq_epi16(eight, _mm_set1_epi16('/')))));
    return _mm_movemask_epi8(escaped);
}
#endif

/// Writes the leading units of `units` that are written as themselves to `out` (room for
/// `length` bytes), one byte each; returns how many. Bytes past those may be written too.
qsizetype copyPlainPrefix(const char16_t* units, qsizetype length, char* out) {
    qsizetype at = 0;
#if defined(__SSE2__)
    for (; length - at >= 8; at += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(eight, eight));
        if (const int escaped = escapedUnits(eight)) {
            return at + std::countr_zero(unsigned(escaped)) / 2;
        }
    }
    if (at < length && length >= 8) {
        // The last eight units, overlapping those already copied, which come out the same.
        const qsizetype last = length - 8;
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + last));
        if (escapedUnits(eight) == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + last), _mm_packus_epi16(eight, eight));
            return length;
        }
    }
#endif
    for (; at < length && isPlainAscii(units[at]); ++at) {
        out[at] = char(units[at]);
    }
    return at;
}

} // namespace

void JsonTextWriter::quoted(QStringView text) {
    if (text.size() > m_longestText) {
        textTooLong();
    }
    const char16_t* units = text.utf16();
    const qsizetype length = text.size();
    // Most texts are printable ASCII that needs no escape: room for them whole at once, and
    // back to what was written where one is not.
    char* const out = room(length + 2);
    out[0] = '"';
    const qsizetype plain = copyPlainPrefix(units, length, out + 1);
    if (plain == length) {
        out[length + 1] = '"';
        return;
    }
    m_size -= length + 1 - plain;
    for (qsizetype i = plain; i < length; ++i) {
        // Most text is printable ASCII that needs no escape: copy such runs in one step, eight
        // units at a time where they are.
        i = copyPlainAscii(units, i, length);
        if (i == length) {
            break;
        }
        qsizetype runEnd = i;
        while (runEnd < length && isPlainAscii(units[runEnd])) {
            ++runEnd;
        }
        if (runEnd > i) {
            char* out = room(runEnd - i);
            for (; i < runEnd; ++i) {
                *out++ = char(units[i]);
            }
            if (i == length) {
                break;
            }
        }
        const char16_t unit = units[i];
        if (unit < 0x80) {
            switch (unit) {
            case u'"':
                put("\\\"", 2);
                continue;
            case u'\\':
                put("\\\\", 2);
                continue;
            case u'/':
                put("\\/", 2);
                continue;
            case u'\b':
                put("\\b", 2);
                continue;
            case u'\f':
                put("\\f", 2);
                continue;
            case u'\n':
                put("\\n", 2);
                continue;
            case u'\r':
                put("\\r", 2);
                continue;
            case u'\t':
                put("\\t", 2);
                continue;
            default:
                break;
            }
            if (unit < 0x20) {
                escape(unit);
            } else {
                put(char(unit));
            }
        } else if (unit < 0x800) {
            put(char(0xC0 | (unit >> 6)));
            put(char(0x80 | (unit & 0x3F)));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < length && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t point = QChar::surrogateToUcs4(unit, units[i + 1]);
            put(char(0xF0 | (point >> 18)));
            put(char(0x80 | ((point >> 12) & 0x3F)));
            put(char(0x80 | ((point >> 6) & 0x3F)));
            put(char(0x80 | (point & 0x3F)));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // UTF-8 cannot carry an unpaired surrogate; the escape keeps the text exact.
            escape(unit);
        } else if (unit == 0xFEFF) {
            // Written raw, a U+FEFF that begins a text is taken for a byte order mark and
            // dropped by many UTF-8 decoders; escaped it survives any reader.
            escape(unit);
        } else {
            put(char(0xE0 | (unit >> 12)));
            put(char(0x80 | ((unit >> 6) & 0x3F)));
            put(char(0x80 | (unit & 0x3F)));
        }
    }
    put('"');
}

QByteArray writeJson(const QJsonValue& value, JsonLayout layout, qsizetype longestText) {
    JsonTextWriter writer(layout);
    writer.limitTexts(longestText);
    writer.value(value);
    return writer.take();
}

QByteArray writeJsonObjectInOrder(const QList<std::pair<QString, QJsonValue>>& members, JsonLayout layout) {
    JsonTextWriter writer(layout);
    writer.beginObject();
    for (const auto& [key, member] : members) {
        writer.key(key);
        writer.value(member);
    }
    writer.endObject();
    return writer.take();
}

bool codePointLess(const QString& left, const QString& right) {
    // The texts ordered here (sorted keys, trigger subscription signatures in maps) share long
    // prefixes: the first unit that differs is found eight at a time, and only that pair is
    // ranked, since the ranks order two units as their code points do exactly when they differ.
    const auto* a = reinterpret_cast<const char16_t*>(left.constData());
    const auto* b = reinterpret_cast<const char16_t*>(right.constData());
    const qsizetype common = std::min(left.size(), right.size());
    qsizetype index = 0;
#if defined(__SSE2__)
    for (; index + 8 <= common; index += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + index));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + index));
        const auto equalBytes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y)));
        if (equalBytes != 0xFFFFu) {
            index += std::countr_one(equalBytes) / 2;
            return codePointRank(a[index]) < codePointRank(b[index]);
        }
    }
#endif
    for (; index < common; ++index) {
        if (a[index] != b[index]) {
            return codePointRank(a[index]) < codePointRank(b[index]);
        }
    }
    return left.size() < right.size();
}

QByteArray shortestDoubleText(double value) {
    if (value == 0) {
        return QByteArrayLiteral("0");
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

} // namespace mivo
