#include "model/json/json_reader.h"

#include "model/json/hex_digit.h"
#include "model/json/large_pages.h"
#include "model/json/parallel_runs.h"

#include <QLocale>
#include <QtGlobal>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cstring>
#include <limits>
#include <string.h>
#include <utility>

namespace mivo {

namespace {

// QJsonDocument's parser refuses more nested containers than this.
constexpr int kMaximumNesting = 1024;

// An array this long among the members of the top-level object (the rules of a rules file) is
// read in runs on several threads, each at least kLeastRunBytes long and at most kMostRuns.
constexpr qsizetype kArrayBytesReadInRuns = qsizetype(8) << 20;
constexpr qsizetype kLeastRunBytes = qsizetype(256) << 10;
constexpr int kMostRuns = 32;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Never white space; a byte at or below the space may be.
bool aboveSpace(char c) { return static_cast<unsigned char>(c) > ' '; }

// One well-formed UTF-8 sequence of a character at or above U+0080 (no overlong forms, no
// surrogates, nothing past U+10FFFF): its code point and length; length 0 for anything else.
struct Utf8Character {
    char32_t codePoint;
    int length;
};

Utf8Character decodeUtf8(const char* at, const char* end) {
    const auto byte = [&](int i) {
        return static_cast<unsigned char>(at[i]);
    };
    const auto continuation = [&](int i) {
        return at + i < end && (byte(i) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(0);
    if (lead < 0xC2 || lead > 0xF4) {
        return {0, 0};
    }
    if (lead < 0xE0) {
        if (!continuation(1)) {
            return {0, 0};
        }
        return {char32_t(lead & 0x1F) << 6 | (byte(1) & 0x3F), 2};
    }
    if (lead < 0xF0) {
        if (!continuation(1) || !continuation(2)) {
            return {0, 0};
        }
        const char32_t code = char32_t(lead & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) {
            return {0, 0};
        }
        return {code, 3};
    }
    if (!continuation(1) || !continuation(2) || !continuation(3)) {
        return {0, 0};
    }
    const char32_t code = char32_t(lead & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 |
                          char32_t(byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    if (code < 0x10000 || code > 0x10FFFF) {
        return {0, 0};
    }
    return {code, 4};
}

// ASCII text without escapes against a key.
// Two ASCII texts in code-point order.
inline int compareAscii(const char* left, quint32 leftSize, const char* right, quint32 rightSize) {
    const int common = std::memcmp(left, right, std::min(leftSize, rightSize));
    if (common != 0) {
        return common;
    }
    return leftSize < rightSize ? -1 : (leftSize > rightSize ? 1 : 0);
}

// An ASCII text against any text, by UTF-16 code unit (for ASCII the same as by code point).
inline int compareAscii(const char* text, quint32 size, QStringView wanted) {
    const char16_t* const units = wanted.utf16();
    const qsizetype common = std::min(qsizetype(size), wanted.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t unit = static_cast<unsigned char>(text[i]);
        if (unit != units[i]) {
            return unit < units[i] ? -1 : 1;
        }
    }
    return qsizetype(size) < wanted.size() ? -1 : (qsizetype(size) > wanted.size() ? 1 : 0);
}

inline bool asciiEquals(const char* text, quint32 size, QStringView wanted) {
    // Most keys of an object differ in length from the one looked for.
    if (qsizetype(size) != wanted.size()) {
        return false;
    }
    const char16_t* const units = wanted.utf16();
    for (quint32 i = 0; i < size; ++i) {
        if (char16_t(static_cast<unsigned char>(text[i])) != units[i]) {
            return false;
        }
    }
    return true;
}

// The first byte from `at` on that is not JSON white space, or `end`. A pretty-printed text is
// mostly indentation, so runs are skipped sixteen bytes at a time.
inline const char* skipWhiteSpace(const char* at, const char* end) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i white =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, newline)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, carriageReturn)));
        const unsigned others = ~unsigned(_mm_movemask_epi8(white)) & 0xFFFFu;
        if (others != 0) {
            return at + __builtin_ctz(others);
        }
        at += 16;
    }
#endif
    while (at < end && isSpace(*at)) {
        ++at;
    }
    return at;
}

// The same, quicker where a line break is followed by spaces alone, as a pretty-printed text
// indents: one comparison for sixteen bytes instead of four.
inline const char* skipIndentation(const char* at, const char* end) {
#if defined(__SSE2__)
    if (at < end && *at == '\n') {
        const __m128i space = _mm_set1_epi8(' ');
        const char* spaces = at + 1;
        while (end - spaces >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(spaces));
            const unsigned others = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space))) & 0xFFFFu;
            if (others != 0) {
                spaces += __builtin_ctz(others);
                // Past the spaces: done unless more white space of another kind follows.
                return aboveSpace(*spaces) ? spaces : skipWhiteSpace(spaces, end);
            }
            spaces += 16;
        }
        return skipWhiteSpace(spaces, end);
    }
#endif
    return skipWhiteSpace(at, end);
}

// The first byte from `at` on that ends a run of ASCII without escapes inside a string (a
// quote, a backslash or a byte of a longer UTF-8 sequence), or `end`.
inline const char* skipPlainAscii(const char* at, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // The sign bit marks the bytes at or above 0x80.
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), bytes);
        const unsigned mask = unsigned(_mm_movemask_epi8(stops));
        if (mask != 0) {
            return at + __builtin_ctz(mask);
        }
        at += 16;
    }
#endif
    while (at < end && *at != '"' && *at != '\\' && static_cast<signed char>(*at) >= 0) {
        ++at;
    }
    return at;
}

// The prefix of an ASCII key as the nodes keep it.
inline quint32 asciiPrefix(const char* text, quint32 size) {
    quint32 prefix = 0;
    for (quint32 i = 0; i < 4; ++i) {
        prefix = prefix << 8 | (i < size ? static_cast<unsigned char>(text[i]) : 0u);
    }
    return prefix;
}

// The same for a wanted key: a unit past ASCII becomes 0xFF, above every byte of an ASCII key,
// so the order against such keys holds and no prefix of one equals it.
inline quint32 wantedPrefix(QStringView key) {
    quint32 prefix = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        const char16_t unit = i < key.size() ? key.utf16()[i] : u'\0';
        prefix = prefix << 8 | (unit > 0x7F ? 0xFFu : quint32(unit));
    }
    return prefix;
}

// A hash of a text of 1 to 64 bytes from a few words of it, not byte by byte: the first and last
// eight bytes and eight from the middle, four, or single bytes. Texts that differ elsewhere only
// share a hash; a table of them still compares the bytes.
inline quint32 shortTextHash(const char* text, quint32 size) {
    quint64 first = 0;
    quint64 middle = 0;
    quint64 last = 0;
    if (size >= 8) {
        std::memcpy(&first, text, 8);
        std::memcpy(&middle, text + size / 2 - 4, 8);
        std::memcpy(&last, text + size - 8, 8);
    } else if (size >= 4) {
        quint32 head = 0;
        quint32 tail = 0;
        std::memcpy(&head, text, 4);
        std::memcpy(&tail, text + size - 4, 4);
        first = head;
        last = tail;
    } else {
        first = quint64(static_cast<unsigned char>(text[0])) |
                quint64(static_cast<unsigned char>(text[size / 2])) << 8 |
                quint64(static_cast<unsigned char>(text[size - 1])) << 16;
    }
    const quint64 mixed = ((first ^ quint64(size) << 56) * 0x9E3779B97F4A7C15ull) ^
                          ((middle + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full) ^
                          (last * 0x165667B19E3779F9ull);
    return quint32(mixed >> 32) ^ quint32(mixed);
}

// The UTF-16 units of a string's text as scanned (escapes and UTF-8 sequences well-formed).
qsizetype unitCount(const char* at, qsizetype size) {
    qsizetype units = 0;
    for (const char* const end = at + size; at < end;) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte == '\\') {
            at += at[1] == 'u' ? 6 : 2;
            ++units;
            continue;
        }
        // A lead byte of four (a character past U+FFFF) gives a surrogate pair; continuation
        // bytes give nothing.
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
        ++at;
    }
    return units;
}

// Thrown by the parser that makes a value past its count; the parse ends there.
struct TooManyValues {
    qsizetype offset;
};

bool startsWithByteOrderMark(const char* at, qsizetype size) {
    return size >= 3 && static_cast<unsigned char>(at[0]) == 0xEF &&
           static_cast<unsigned char>(at[1]) == 0xBB && static_cast<unsigned char>(at[2]) == 0xBF;
}

} // namespace

/// Reads the text into nodes; stops at the first thing QJsonDocument refuses.
class JsonParser final {
public:
    JsonParser(const QByteArray& text, ParsedJson::Nodes& nodes, JsonElementSink* sink, qsizetype longestText,
               qsizetype mostValues)
        : JsonParser(text.constData(), text.constData(), text.constData() + text.size(), nodes, longestText,
                     mostValues) {
        m_text = &text;
        m_sink = sink;
    }

    // The array whose elements went to the sink, or 0.
    quint32 handedArray() const { return m_handedArray; }
    // Where the string or key starts that stopped the parse for its length, or -1.
    qsizetype tooLongText() const { return m_tooLongText; }

    bool parseDocument() {
        // Only the text's own byte order mark is skipped; one inside a string is kept.
        if (startsWithByteOrderMark(m_at, m_end - m_at)) {
            m_at += 3;
        }
        skipSpace();
        if (m_at == m_end || (*m_at != '{' && *m_at != '[')) {
            return false;
        }
        if (!parseValue(0)) {
            return false;
        }
        skipSpace();
        return m_at == m_end;
    }

private:
    using Node = ParsedJson::Node;
    using Kind = ParsedJson::Kind;
    using Span = ParsedJson::Span;
    using Number = ParsedJson::Number;

    // A reader of the text from `at` on, whose nodes point into the text from `begin`.
    JsonParser(const char* begin, const char* at, const char* end, ParsedJson::Nodes& nodes,
               qsizetype longestText, qsizetype mostValues)
        : m_begin(begin)
        , m_at(at)
        , m_end(end)
        , m_nodes(nodes)
        , m_longestText(longestText)
        , m_valuesLeft(mostValues)
        , m_bounded(mostValues != std::numeric_limits<qsizetype>::max()) {}

    // Inline: most often there is no white space, or a single space after a colon. A byte above
    // the space is never white space; below it, only the slow path tells.
    [[gnu::always_inline]] void skipSpace() {
        if (m_at < m_end && aboveSpace(*m_at)) {
            return;
        }
        if (m_at + 1 < m_end && *m_at == ' ' && aboveSpace(m_at[1])) {
            ++m_at;
            return;
        }
        skipMoreSpace();
    }

    [[gnu::noinline]] void skipMoreSpace() { m_at = skipIndentation(m_at, m_end); }

    quint32 add(Kind kind) {
        const auto index = quint32(m_nodes.size());
        m_nodes.push_back({kind, ParsedJson::ascii, ParsedJson::ascii, false, 0, index + 1, 0, 0, 0, 0});
        return index;
    }

    // The number's 64 bits in the node itself, where a string keeps its length and offset.
    void addNumber(Kind kind, ParsedJson::Number number) {
        Node& node = m_nodes[add(kind)];
        quint64 bits = 0;
        static_assert(sizeof bits == sizeof number);
        std::memcpy(&bits, &number, sizeof bits);
        node.offset = quint32(bits);
        node.size = quint32(bits >> 32);
    }

    bool literal(const char* rest, Kind kind) {
        const qsizetype length = qsizetype(std::char_traits<char>::length(rest));
        if (m_end - m_at < length || std::char_traits<char>::compare(m_at, rest, size_t(length)) != 0) {
            return false;
        }
        m_at += length;
        add(kind);
        return true;
    }

    bool parseValue(int nesting) {
        // Counted as made, also where the nodes of a handed-over element are dropped again: what
        // the values are decoded into grows with their number.
        if (--m_valuesLeft < 0) {
            throw TooManyValues{m_at - m_begin};
        }
        switch (*m_at) {
        case '{':
            return parseObject(nesting + 1);
        case '[':
            return parseArray(nesting + 1);
        case '"':
            return parseString();
        case 'n':
            return literal("null", Kind::null);
        case 't':
            return literal("true", Kind::boolTrue);
        case 'f':
            return literal("false", Kind::boolFalse);
        case ',':
        case ']':
        case '}':
        case ':':
            return false;
        default:
            return parseNumber();
        }
    }

    bool parseObject(int nesting) {
        if (nesting > kMaximumNesting) {
            return false;
        }
        const quint32 index = add(Kind::object);
        ++m_at;
        skipSpace();
        quint32 members = 0;
        bool sorted = true;
        Span previous{0, 0, ParsedJson::ascii};
        quint32 previousPrefix = 0;
        if (m_at < m_end && *m_at == '}') {
            ++m_at;
        } else {
            for (;;) {
                Span key;
                if (m_at == m_end || *m_at != '"' || !scanString(key)) {
                    return false;
                }
                const quint32 prefix =
                    key.form == ParsedJson::ascii ? asciiPrefix(m_begin + key.offset, key.size) : 0;
                if (sorted) {
                    // Prefixes that differ order the keys as their texts do.
                    sorted = key.form == ParsedJson::ascii &&
                             (members == 0 || (previousPrefix != prefix
                                                   ? previousPrefix < prefix
                                                   : compareAscii(m_begin + previous.offset, previous.size,
                                                                  m_begin + key.offset, key.size) < 0));
                    previous = key;
                    previousPrefix = prefix;
                }
                skipSpace();
                if (m_at == m_end || *m_at != ':') {
                    return false;
                }
                ++m_at;
                skipSpace();
                const auto member = quint32(m_nodes.size());
                m_handOver = nesting == 1 && m_sink && !m_sinkTried && key.form == ParsedJson::ascii &&
                             QLatin1String(m_begin + key.offset, qsizetype(key.size)) == m_sink->key();
                if (m_at == m_end || !parseValue(nesting)) {
                    return false;
                }
                m_handOver = false;
                m_nodes[member].keyOffset = key.offset;
                m_nodes[member].keySize = key.size;
                m_nodes[member].keyForm = key.form;
                m_nodes[member].keyPrefix = prefix;
                ++members;
                bool closed = false;
                if (!separator('}', closed)) {
                    return false;
                }
                if (closed) {
                    break;
                }
            }
        }
        m_nodes[index].sortedKeys = sorted;
        return close(index, members);
    }

    bool parseArray(int nesting) {
        if (nesting > kMaximumNesting) {
            return false;
        }
        // Only the member's own array is handed over, not one deeper inside it.
        const bool handOver = std::exchange(m_handOver, false) && nesting == 2;
        const quint32 index = add(Kind::array);
        const char* const afterBracket = ++m_at;
        skipSpace();
        quint32 elements = 0;
        if (m_at < m_end && *m_at == ']') {
            ++m_at;
        } else if (nesting == 2 && m_end - m_at >= kArrayBytesReadInRuns &&
                   parseElementsInRuns(afterBracket, nesting, handOver, elements)) {
            // Read through its closing bracket.
            if (handOver) {
                m_handedArray = index;
                return close(index, 0);
            }
        } else {
            for (;;) {
                if (m_at == m_end || !parseValue(nesting)) {
                    return false;
                }
                ++elements;
                bool closed = false;
                if (!separator(']', closed)) {
                    return false;
                }
                if (closed) {
                    break;
                }
            }
        }
        return close(index, elements);
    }

    // Elements of an array from m_at on, up to its closing bracket (`closed`) or until the next
    // element would start at or past `limit`; m_at is then at that element or past the bracket.
    bool parseElements(int nesting, const char* limit, quint32& elements, bool& closed) {
        for (;;) {
            if (m_at == m_end || !parseValue(nesting)) {
                return false;
            }
            ++elements;
            if (!separator(']', closed)) {
                return false;
            }
            if (closed || m_at >= limit) {
                return true;
            }
        }
    }

    // The elements of a long array (m_at at the first), read in runs on several threads into
    // the nodes a single pass makes. Each later run starts where a search for the separator
    // before the first element (a comma, the same white space as after the bracket, the first
    // element's first byte) finds one: a guess, since that text could lie inside a string or
    // deeper down. A run reads whole elements from its start until it reaches the next run's
    // start, and the guesses stand only when every run ends exactly there and the last at the
    // closing bracket: the first run starts at the true first element, so each next run then
    // starts at a true element too, and reads what a single pass would. When any guess fails,
    // nothing is kept and false tells the caller to read the array in one pass.
    // Elements from m_at on as parseElements reads them, each handed to the sink (as the
    // `run`th run) and then dropped from the nodes, which stay as small as one element.
    bool handElements(int nesting, const char* limit, int run, const ParsedJson& view, JsonElementSink& sink,
                      quint32& elements, bool& closed) {
        for (;;) {
            m_nodes.clear();
            if (m_at == m_end || !parseValue(nesting)) {
                return false;
            }
            sink.take(run, JsonRef(&view, 0));
            ++elements;
            if (!separator(']', closed)) {
                return false;
            }
            if (closed || m_at >= limit) {
                return true;
            }
        }
    }

    // With `handOver`, the elements go to the sink instead (when the runs stand, they were all
    // handed over once, in order within each run).
    bool parseElementsInRuns(const char* afterBracket, int nesting, bool handOver, quint32& elements) {
        if (handOver) {
            m_sinkTried = true;
        }
        const char* const first = m_at;
        QByteArray separator(1, ',');
        separator.append(afterBracket, first - afterBracket);
        separator.append(*first);
        const qsizetype length = m_end - first;
        const int wanted = int(std::min<qsizetype>(parallelRunCount(kMostRuns), length / kLeastRunBytes));
        std::vector<const char*> starts{first};
        for (int run = 1; run < wanted; ++run) {
            const char* const from = std::max(first + length * run / wanted, starts.back() + 1);
            if (from >= m_end) {
                break;
            }
            const void* const found =
                memmem(from, size_t(m_end - from), separator.constData(), size_t(separator.size()));
            if (!found) {
                break;
            }
            starts.push_back(static_cast<const char*>(found) + separator.size() - 1);
        }
        if (starts.size() < 2) {
            return false;
        }
        // Each run may make a little more than its share of the values left, by its length, so
        // that what the runs hold at once stays near the bound; a run past that, or runs past the
        // values left together, fail them all, and the single pass then counts exactly.
        const qsizetype valuesLeft = std::max<qsizetype>(m_valuesLeft, 0);
        const auto shareOf = [&](size_t index) {
            if (!m_bounded) {
                return valuesLeft;
            }
            const char* const limit = index + 1 == starts.size() ? m_end : starts[index + 1];
            const double share = double(valuesLeft) * double(limit - starts[index]) / double(length);
            return std::min(valuesLeft, qsizetype(share * 1.0625) + 256);
        };
        struct Run {
            ParsedJson::Nodes nodes;
            qsizetype values = 0;
            // What a sink reads the element through: the text, and the nodes of one element.
            ParsedJson view;
            const char* end = nullptr;
            quint32 elements = 0;
            bool closed = false;
            bool read = false;
        };
        std::vector<Run> runs(starts.size());
        JsonElementSink* const sink = handOver ? m_sink : nullptr;
        if (sink) {
            sink->start(int(runs.size()));
        }
        forEachRunInParallel(int(runs.size()), [&](int index) {
            Run& run = runs[size_t(index)];
            const bool last = size_t(index) + 1 == starts.size();
            const char* const limit = last ? m_end : starts[size_t(index) + 1];
            const qsizetype share = shareOf(size_t(index));
            // With a bound, room for all that the run may make (a value takes two bytes at least),
            // so that its nodes are never copied while growing, which would hold them twice; only
            // the pages used count.
            const qsizetype bytes = limit - starts[size_t(index)];
            const auto room = [&](qsizetype usual) {
                return size_t(m_bounded ? std::max(usual, std::min(share, bytes / 2 + 16)) : usual);
            };
            try {
                bool read = false;
                const char* end = nullptr;
                if (sink) {
                    run.view.m_text = *m_text;
                    run.view.m_keys = std::make_shared<ParsedJson::KeyCache>();
                    run.view.m_nodes.reserve(room(1024));
                    JsonParser parser(m_begin, starts[size_t(index)], m_end, run.view.m_nodes, m_longestText,
                                      share);
                    read =
                        parser.handElements(nesting, limit, index, run.view, *sink, run.elements, run.closed);
                    end = parser.m_at;
                    run.values = share - parser.m_valuesLeft;
                } else {
                    run.nodes.reserve(room(bytes / 24 + 16));
                    preferLargePages(run.nodes.data(), run.nodes.capacity() * sizeof(Node));
                    JsonParser parser(m_begin, starts[size_t(index)], m_end, run.nodes, m_longestText, share);
                    read = parser.parseElements(nesting, limit, run.elements, run.closed);
                    end = parser.m_at;
                    run.values = share - parser.m_valuesLeft;
                }
                run.read = read && run.closed == last && (last || end == limit);
                run.end = end;
            } catch (...) {
                // Past its share of the values, or out of memory: the single pass then decides.
                run.read = false;
            }
        });
        qsizetype values = 0;
        for (const Run& run : runs) {
            values += run.values;
        }
        if (values > valuesLeft ||
            !std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.read; })) {
            if (sink) {
                sink->drop();
            }
            return false;
        }
        m_valuesLeft -= values;
        if (sink) {
            for (const Run& run : runs) {
                elements += run.elements;
            }
            m_at = runs.back().end;
            return true;
        }
        std::vector<size_t> nodeBases(runs.size());
        size_t nodeCount = m_nodes.size();
        for (size_t run = 0; run < runs.size(); ++run) {
            nodeBases[run] = nodeCount;
            nodeCount += runs[run].nodes.size();
            elements += runs[run].elements;
        }
        m_nodes.resize(nodeCount);
        forEachRunInParallel(int(runs.size()), [&](int index) {
            Run& run = runs[size_t(index)];
            const auto nodeBase = quint32(nodeBases[size_t(index)]);
            Node* out = m_nodes.data() + nodeBase;
            for (Node node : run.nodes) {
                node.next += nodeBase;
                *out++ = node;
            }
            ParsedJson::Nodes().swap(run.nodes);
        });
        m_at = runs.back().end;
        return true;
    }

    // What follows an element or a member: the closing bracket (`closed`), or a comma and the
    // space after it; false for anything else.
    bool separator(char bracket, bool& closed) {
        skipSpace();
        if (m_at == m_end) {
            return false;
        }
        if (*m_at == bracket) {
            ++m_at;
            closed = true;
            return true;
        }
        if (*m_at != ',') {
            return false;
        }
        ++m_at;
        skipSpace();
        return true;
    }

    bool close(quint32 container, quint32 count) {
        m_nodes[container].size = count;
        m_nodes[container].next = quint32(m_nodes.size());
        return true;
    }

    // Any byte other than the quote and the backslash stands for itself (control characters
    // included); an escape takes the next byte whatever it is, or four hexadecimal digits after
    // "u".
    bool parseString() {
        Span span;
        if (!scanString(span)) {
            return false;
        }
        const quint32 index = add(Kind::string);
        m_nodes[index].form = span.form;
        m_nodes[index].size = span.size;
        m_nodes[index].offset = span.offset;
        return true;
    }

    bool scanString(Span& span) {
        const char* const start = ++m_at;
        ParsedJson::StringForm form = ParsedJson::ascii;
        for (;;) {
            // The common run: ASCII without escapes.
            m_at = skipPlainAscii(m_at, m_end);
            if (m_at == m_end) {
                return false;
            }
            if (*m_at == '"') {
                break;
            }
            if (*m_at == '\\') {
                form = ParsedJson::escaped;
                if (m_end - m_at < 2) {
                    return false;
                }
                if (m_at[1] == 'u') {
                    if (m_end - m_at < 6) {
                        return false;
                    }
                    for (int i = 2; i < 6; ++i) {
                        if (hexDigitValue(m_at[i]) < 0) {
                            return false;
                        }
                    }
                    m_at += 6;
                } else {
                    m_at += 2;
                }
                continue;
            }
            const Utf8Character character = decodeUtf8(m_at, m_end);
            if (character.length == 0) {
                return false;
            }
            if (form == ParsedJson::ascii) {
                form = ParsedJson::utf8;
            }
            m_at += character.length;
        }
        const qsizetype length = m_at - start;
        // Never fewer bytes than units: most strings are known short by their bytes.
        if (length > m_longestText &&
            (form == ParsedJson::ascii || unitCount(start, length) > m_longestText)) {
            // A run's parser may have started inside a string and seen one that is none: only
            // the single pass's finding counts (ParsedJson::parse).
            m_tooLongText = start - m_begin;
            return false;
        }
        ++m_at;
        // QJsonDocument also refuses a string that ends the text.
        if (m_at == m_end) {
            return false;
        }
        span = {quint32(start - m_begin), quint32(length), form};
        return true;
    }

    // The number forms of QJsonDocument: what its scan takes ("-", then "0" or any run of
    // digits, then "." and digits, then "e", a sign and digits, each part possibly empty) is
    // converted by QByteArray as it does; an integer needs no fraction digit other than 0 and
    // no exponent.
    bool parseNumber() {
        const char* const start = m_at;
        bool isInteger = true;
        bool plain = true;
        if (m_at < m_end && *m_at == '-') {
            ++m_at;
        }
        const char* const digits = m_at;
        if (m_at < m_end && *m_at == '0') {
            ++m_at;
        } else {
            while (m_at < m_end && isDigit(*m_at)) {
                ++m_at;
            }
        }
        const qsizetype digitCount = m_at - digits;
        if (m_at < m_end && *m_at == '.') {
            plain = false;
            ++m_at;
            while (m_at < m_end && isDigit(*m_at)) {
                isInteger = isInteger && *m_at == '0';
                ++m_at;
            }
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            plain = false;
            isInteger = false;
            ++m_at;
            if (m_at < m_end && (*m_at == '-' || *m_at == '+')) {
                ++m_at;
            }
            while (m_at < m_end && isDigit(*m_at)) {
                ++m_at;
            }
        }
        if (m_at == m_end) {
            return false;
        }
        if (plain && digitCount > 0 && digitCount <= 18) {
            qint64 value = 0;
            for (const char* d = digits; d < m_at; ++d) {
                value = value * 10 + (*d - '0');
            }
            ParsedJson::Number number;
            number.integer = digits == start ? value : -value;
            addNumber(Kind::integer, number);
            return true;
        }
        const QByteArray number = QByteArray::fromRawData(start, m_at - start);
        if (isInteger) {
            bool ok = false;
            const qlonglong value = number.toLongLong(&ok);
            if (ok) {
                ParsedJson::Number integer;
                integer.integer = value;
                addNumber(Kind::integer, integer);
                return true;
            }
        }
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (!ok) {
            return false;
        }
        ParsedJson::Number real;
        real.number = value;
        addNumber(Kind::number, real);
        return true;
    }

    const char* const m_begin;
    const char* m_at;
    const char* const m_end;
    ParsedJson::Nodes& m_nodes;
    const qsizetype m_longestText;
    // How many more values this parser may make, and whether that is a bound of the caller's.
    qsizetype m_valuesLeft;
    const bool m_bounded;
    qsizetype m_tooLongText = -1;
    // The text itself and the sink, for the parser of the whole text only.
    const QByteArray* m_text = nullptr;
    JsonElementSink* m_sink = nullptr;
    bool m_sinkTried = false;
    // Set while the value of the sink's member of the top-level object is read.
    bool m_handOver = false;
    quint32 m_handedArray = 0;
};

JsonTooManyValuesError::JsonTooManyValuesError(qsizetype limit, qsizetype offset)
    : RuleCodedError(QStringLiteral("json_too_many_values"),
                     QStringLiteral("The text holds more than %1 values, the most that is read of it; the "
                                    "value at byte %2 is past them.")
                         .arg(QLocale(QLocale::English).toString(qint64(limit)))
                         .arg(offset),
                     QJsonObject{{QStringLiteral("limit"), limit}, {QStringLiteral("offset"), offset}})
    , m_limit(limit)
    , m_offset(offset) {}

JsonTextTooLongError::JsonTextTooLongError(qsizetype limit, qsizetype offset)
    : RuleCodedError(QStringLiteral("json_text_too_long"),
                     QStringLiteral("The text at byte %1 is longer than %2 characters, the most that is "
                                    "read of one text.")
                         .arg(offset)
                         .arg(QLocale(QLocale::English).toString(qint64(limit))),
                     QJsonObject{{QStringLiteral("limit"), limit}, {QStringLiteral("offset"), offset}})
    , m_limit(limit)
    , m_offset(offset) {}

std::optional<ParsedJson> ParsedJson::parse(const QByteArray& text) { return parse(text, nullptr); }

std::optional<ParsedJson> ParsedJson::parse(const QByteArray& text, JsonElementSink* sink) {
    return parse(text, sink, std::numeric_limits<qsizetype>::max(), std::numeric_limits<qsizetype>::max());
}

std::optional<ParsedJson> ParsedJson::parse(const QByteArray& text, JsonElementSink* sink,
                                            qsizetype longestText, qsizetype mostValues) {
    if (quint64(text.size()) >= std::numeric_limits<quint32>::max()) {
        return std::nullopt;
    }
    ParsedJson json;
    json.m_text = text;
    // Rules files hold about one node per 30 bytes; a little more is reserved, so that the nodes
    // are rarely copied while growing. With a bound, all that it allows (a value takes two bytes
    // at least): they are never copied, which would hold them twice, and only the pages used count.
    const qsizetype usual = text.size() / 24 + 16;
    const qsizetype allowed = std::max(usual, std::min(mostValues, text.size() / 2 + 16));
    json.m_nodes.reserve(size_t(mostValues == std::numeric_limits<qsizetype>::max() ? usual : allowed));
    preferLargePages(json.m_nodes.data(), json.m_nodes.capacity() * sizeof(Node));
    JsonParser parser(json.m_text, json.m_nodes, sink, longestText, mostValues);
    bool parsed = false;
    try {
        parsed = parser.parseDocument();
    } catch (const TooManyValues& tooMany) {
        throw JsonTooManyValuesError(mostValues, tooMany.offset);
    }
    if (!parsed) {
        if (parser.tooLongText() >= 0) {
            throw JsonTextTooLongError(longestText, parser.tooLongText());
        }
        return std::nullopt;
    }
    json.m_handedArray = parser.handedArray();
    return json;
}

JsonRef ParsedJson::root() const { return JsonRef(this, 0); }

QString ParsedJson::text(Span span) const {
    const char* const at = m_text.constData() + span.offset;
    switch (span.form) {
    case ascii:
        return QString::fromLatin1(at, span.size);
    case utf8:
        // QString::fromUtf8 drops a byte order mark that begins its input; inside a document a
        // U+FEFF is text like any other, so such a string takes the decoding below.
        if (!startsWithByteOrderMark(at, span.size)) {
            return QString::fromUtf8(at, span.size);
        }
        break;
    case escaped:
        break;
    }
    QString result(span.size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    char16_t* const first = out;
    const char* const end = at + span.size;
    for (const char* p = at; p < end;) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '\\') {
            const auto escaped = static_cast<unsigned char>(p[1]);
            p += 2;
            switch (escaped) {
            case 'b':
                *out++ = 0x08;
                break;
            case 'f':
                *out++ = 0x0C;
                break;
            case 'n':
                *out++ = 0x0A;
                break;
            case 'r':
                *out++ = 0x0D;
                break;
            case 't':
                *out++ = 0x09;
                break;
            case 'u': {
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    unit = char16_t(unit << 4 | hexDigitValue(p[i]));
                }
                p += 4;
                *out++ = unit;
                break;
            }
            default:
                // Quote, backslash, slash and any other byte: the character itself.
                *out++ = escaped;
                break;
            }
        } else if (byte < 0x80) {
            *out++ = byte;
            ++p;
        } else {
            const Utf8Character character = decodeUtf8(p, end);
            if (character.codePoint >= 0x10000) {
                *out++ = QChar::highSurrogate(character.codePoint);
                *out++ = QChar::lowSurrogate(character.codePoint);
            } else {
                *out++ = char16_t(character.codePoint);
            }
            p += character.length;
        }
    }
    result.truncate(out - first);
    return result;
}

// An open-addressed table of the short ASCII texts shared so far, each found again by its bytes in
// the text (where it was first read); when half full, further texts get QStrings of their own.
struct ParsedJson::KeyCache {
    static constexpr quint32 kSlots = 2048;
    static constexpr quint32 kLongestKey = 64;
    struct Slot {
        quint32 offset = 0;
        quint32 size = 0;
        QString text;
    };
    Slot entries[kSlots];
    quint32 used = 0;
};

QString ParsedJson::sharedText(Span span) const {
    if (!m_keys || span.form != ascii || span.size == 0 || span.size > KeyCache::kLongestKey) {
        return text(span);
    }
    const char* const key = m_text.constData() + span.offset;
    const quint32 hash = shortTextHash(key, span.size);
    KeyCache& cache = *m_keys;
    for (quint32 probe = 0; probe < 8; ++probe) {
        KeyCache::Slot& slot = cache.entries[(hash + probe) % KeyCache::kSlots];
        if (slot.size == 0) {
            if (cache.used >= KeyCache::kSlots / 2) {
                break;
            }
            ++cache.used;
            slot = {span.offset, span.size, text(span)};
            return slot.text;
        }
        if (slot.size == span.size && std::memcmp(m_text.constData() + slot.offset, key, span.size) == 0) {
            return slot.text;
        }
    }
    return text(span);
}

bool ParsedJson::textEquals(Span span, QStringView wanted) const {
    if (span.form == ascii) {
        return asciiEquals(m_text.constData() + span.offset, span.size, wanted);
    }
    return text(span) == wanted;
}

int ParsedJson::compareKeys(Span left, Span right) const {
    // QJsonDocument keeps a key with escapes as UTF-16 and any other as UTF-8, and compares
    // two UTF-16 keys by code unit but any other pair by code point.
    const QString a = text(left);
    const QString b = text(right);
    if (left.form == escaped && right.form == escaped) {
        return QStringView(a).compare(QStringView(b));
    }
    const char16_t* x = QStringView(a).utf16();
    const char16_t* y = QStringView(b).utf16();
    const char16_t* const xEnd = x + a.size();
    const char16_t* const yEnd = y + b.size();
    while (x < xEnd && y < yEnd) {
        const char32_t cx = QChar::isHighSurrogate(*x) && x + 1 < xEnd && QChar::isLowSurrogate(x[1])
                                ? QChar::surrogateToUcs4(x[0], x[1])
                                : char32_t(*x);
        const char32_t cy = QChar::isHighSurrogate(*y) && y + 1 < yEnd && QChar::isLowSurrogate(y[1])
                                ? QChar::surrogateToUcs4(y[0], y[1])
                                : char32_t(*y);
        if (cx != cy) {
            return cx < cy ? -1 : 1;
        }
        x += cx >= 0x10000 ? 2 : 1;
        y += cy >= 0x10000 ? 2 : 1;
    }
    if (x < xEnd) {
        return 1;
    }
    return y < yEnd ? -1 : 0;
}

bool JsonRef::toBool() const { return m_json && node().kind == ParsedJson::Kind::boolTrue; }

double JsonRef::toDouble() const {
    if (!m_json) {
        return 0;
    }
    switch (node().kind) {
    case ParsedJson::Kind::integer:
        return double(node().number().integer);
    case ParsedJson::Kind::number:
        return node().number().number;
    default:
        return 0;
    }
}

std::optional<qint64> JsonRef::toInteger() const {
    if (m_json && node().kind == ParsedJson::Kind::integer) {
        return node().number().integer;
    }
    return std::nullopt;
}

QString JsonRef::toString() const {
    if (!m_json || node().kind != ParsedJson::Kind::string) {
        return QString();
    }
    return m_json->text(node().string());
}

QString JsonRef::toSharedString() const {
    if (!m_json || node().kind != ParsedJson::Kind::string) {
        return QString();
    }
    return m_json->sharedText(node().string());
}

std::optional<QLatin1String> JsonRef::plainAscii() const {
    if (!m_json || node().kind != ParsedJson::Kind::string || node().form != ParsedJson::ascii) {
        return std::nullopt;
    }
    return QLatin1String(m_json->m_text.constData() + node().offset, qsizetype(node().size));
}

JsonArrayRef JsonRef::toArray() const {
    if (!m_json || node().kind != ParsedJson::Kind::array) {
        return JsonArrayRef();
    }
    return JsonArrayRef(m_json, m_index);
}

JsonObjectRef JsonRef::toObject() const {
    if (!m_json || node().kind != ParsedJson::Kind::object) {
        return JsonObjectRef();
    }
    return JsonObjectRef(m_json, m_index);
}

JsonRef JsonArrayRef::at(qsizetype i) const {
    if (i < 0 || i >= size()) {
        return JsonRef();
    }
    if (i < m_cursor) {
        m_cursor = 0;
        m_cursorNode = m_index + 1;
    }
    while (m_cursor < i) {
        m_cursorNode = m_json->m_nodes[m_cursorNode].next;
        ++m_cursor;
    }
    return JsonRef(m_json, m_cursorNode);
}

JsonRef JsonObjectRef::value(QStringView key) const {
    if (!m_json) {
        return JsonRef();
    }
    const ParsedJson::Nodes& nodes = m_json->m_nodes;
    const quint32 end = nodes[m_index].next;
    const char* const text = m_json->m_text.constData();
    const quint32 prefix = wantedPrefix(key);
    if (nodes[m_index].sortedKeys && nodes[m_index].size <= quint32(kIndexedMembers)) {
        if (m_indexedCount < 0) {
            m_indexedCount = 0;
            for (quint32 at = m_index + 1; at < end; at = nodes[at].next) {
                m_indexed[size_t(m_indexedCount++)] = {nodes[at].keyPrefix, at};
            }
        }
        for (int i = 0; i < m_indexedCount; ++i) {
            const IndexedMember indexed = m_indexed[size_t(i)];
            if (indexed.keyPrefix != prefix) {
                if (indexed.keyPrefix > prefix) {
                    break;
                }
                continue;
            }
            const ParsedJson::Node& member = nodes[indexed.node];
            const int order = compareAscii(text + member.keyOffset, member.keySize, key);
            if (order == 0) {
                return JsonRef(m_json, indexed.node);
            }
            if (order > 0) {
                break;
            }
        }
        return JsonRef();
    }
    if (nodes[m_index].sortedKeys) {
        for (quint32 at = m_index + 1; at < end; at = nodes[at].next) {
            const ParsedJson::Node& member = nodes[at];
            if (member.keyPrefix != prefix) {
                if (member.keyPrefix > prefix) {
                    break;
                }
                continue;
            }
            const int order = compareAscii(text + member.keyOffset, member.keySize, key);
            if (order == 0) {
                return JsonRef(m_json, at);
            }
            if (order > 0) {
                break;
            }
        }
        return JsonRef();
    }
    // The last of duplicate keys wins.
    JsonRef found;
    for (quint32 at = m_index + 1; at < end; at = nodes[at].next) {
        const ParsedJson::Node& member = nodes[at];
        if (member.keyForm == ParsedJson::ascii
                ? member.keyPrefix == prefix && asciiEquals(text + member.keyOffset, member.keySize, key)
                : m_json->textEquals(member.key(), key)) {
            found = JsonRef(m_json, at);
        }
    }
    return found;
}

std::vector<quint32> JsonObjectRef::keptMembers() const {
    std::vector<quint32> keys;
    if (!m_json) {
        return keys;
    }
    const ParsedJson::Nodes& nodes = m_json->m_nodes;
    const quint32 end = nodes[m_index].next;
    keys.reserve(nodes[m_index].size);
    for (quint32 at = m_index + 1; at < end; at = nodes[at].next) {
        keys.push_back(at);
    }
    if (nodes[m_index].sortedKeys) {
        return keys;
    }
    const auto compare = [&](quint32 left, quint32 right) {
        return m_json->compareKeys(nodes[left].key(), nodes[right].key());
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&](quint32 left, quint32 right) { return compare(left, right) < 0; });
    // Of equal keys, now next to each other in text order, the last is kept.
    std::vector<quint32> kept;
    kept.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i + 1 < keys.size() && compare(keys[i], keys[i + 1]) == 0) {
            continue;
        }
        kept.push_back(keys[i]);
    }
    return kept;
}

std::vector<std::pair<QString, JsonRef>> JsonObjectRef::members() const {
    std::vector<std::pair<QString, JsonRef>> result;
    for (const quint32 member : keptMembers()) {
        result.emplace_back(m_json->text(m_json->m_nodes[member].key()), JsonRef(m_json, member));
    }
    return result;
}

} // namespace mivo
