#pragma once

#include "platform/rule_coded_error.h"

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mivo {

class JsonRef;

/// A text refused because one of its strings or keys is longer than the reader takes. Code
/// "json_text_too_long"; details {"limit": UTF-16 units, "offset": the byte where that string
/// starts}.
class JsonTextTooLongError final : public RuleCodedError {
public:
    JsonTextTooLongError(qsizetype limit, qsizetype offset);

    qsizetype limit() const noexcept { return m_limit; }
    qsizetype offset() const noexcept { return m_offset; }

private:
    qsizetype m_limit;
    qsizetype m_offset;
};

/// A text refused because it holds more values (strings, numbers, literals, arrays, objects,
/// counted where they begin) than the reader was allowed to make. Code "json_too_many_values";
/// details {"limit": values, "offset": the byte where the first value past them starts}.
class JsonTooManyValuesError final : public RuleCodedError {
public:
    JsonTooManyValuesError(qsizetype limit, qsizetype offset);

    qsizetype limit() const noexcept { return m_limit; }
    qsizetype offset() const noexcept { return m_offset; }

private:
    qsizetype m_limit;
    qsizetype m_offset;
};

/// Takes the elements of one long array of a text being parsed as they are read, so that they
/// are used while they are still in the cache and the parse keeps no nodes for them. The array is
/// a member of the top-level object named key() and long enough to be read in runs on several
/// threads (see ParsedJson::parse); its elements reach take() in order within each run, the runs
/// on several threads at once.
class JsonElementSink {
public:
    virtual ~JsonElementSink() = default;

    virtual QLatin1String key() const = 0;
    /// Before the first element: how many runs there are. Called at most once per parse.
    virtual void start(int runs) = 0;
    /// The next element of run `run`, valid during the call only. Must not throw. The
    /// elements are handed over before the text is known to be well-formed and the runs to be
    /// cut where elements begin: they count only when the parse succeeds and the array reads
    /// as handed over (JsonRef::elementsHandedOver).
    virtual void take(int run, const JsonRef& element) = 0;
    /// After start(): the runs were given up (a guess failed, or a run made more than its share
    /// of the values), and the array is read again in one pass and kept. What was taken will not
    /// count; drop it now, so that it is not held beside the array's nodes.
    virtual void drop() {}
};

/// A JSON text read in one pass into a flat list of nodes that point back into the text; strings
/// and numbers are decoded only when asked for. It accepts exactly the texts that
/// QJsonDocument::fromJson accepts with an object or array at the top (a UTF-8 byte order mark,
/// raw control characters in strings, unpaired surrogates written as \u escapes, unknown escapes
/// taken as the character itself, numbers such as "1." or ".5", integers past 64 bits as
/// doubles, at most 1024 nested containers) and gives the same values: of duplicate keys the
/// same one wins, and members are visited in the same order. One difference: a U+FEFF that
/// begins a string or a key is kept, where QJsonDocument drops it from a string without escapes
/// (only the byte order mark at the very start of the text is no part of the document).
class ParsedJson final {
public:
    /// None for a text QJsonDocument refuses; ask it for the error and its offset. A long array
    /// among the members of the top-level object is read in runs on threads of Qt's global pool
    /// as well as the calling one, with the same result.
    static std::optional<ParsedJson> parse(const QByteArray& text);
    /// The same, except that the elements of a long array under `sink`'s key may be handed to
    /// the sink instead of being kept; that array then holds no elements here.
    static std::optional<ParsedJson> parse(const QByteArray& text, JsonElementSink* sink);
    /// The same, refusing a string or key of more than `longestText` UTF-16 units (an escape
    /// counts as what it stands for): throws JsonTextTooLongError for the first one, before any
    /// element that holds it reaches the sink and before it is decoded, so that what one text
    /// can cost is bounded by the caller.
    /// Also refusing a text of more than `mostValues` values (each string, number, literal,
    /// array and object, those of elements handed to the sink included): throws
    /// JsonTooManyValuesError at the first one past them, so that the nodes held, and what a
    /// caller decodes from them, are bounded by the caller, whatever the text.
    static std::optional<ParsedJson> parse(const QByteArray& text, JsonElementSink* sink,
                                           qsizetype longestText,
                                           qsizetype mostValues = std::numeric_limits<qsizetype>::max());

    JsonRef root() const;

private:
    friend class JsonRef;
    friend class JsonArrayRef;
    friend class JsonObjectRef;
    friend class JsonParser;

    enum class Kind : quint8 { null, boolFalse, boolTrue, integer, number, string, array, object };
    enum StringForm : quint8 { ascii, utf8, escaped };

    // A text in m_text: where it starts (after the quote), its length in bytes and its form.
    struct Span {
        quint32 offset;
        quint32 size;
        StringForm form;
    };

    union Number {
        qint64 integer;
        double number;
    };

    // One value; a member of an object carries its key. Nodes are small because a rules file
    // holds about one for every 30 bytes.
    struct Node {
        Kind kind;
        StringForm form;
        StringForm keyForm;
        // An object whose keys are all ASCII and strictly ascending, as Mivo writes them: a
        // lookup can stop at the first key not below the one wanted, and the members are
        // already in QJsonDocument's order.
        bool sortedKeys;
        // A string's length in bytes, a container's count of elements or members, or a number's
        // high 32 bits.
        quint32 size;
        // The node after this one and everything inside it.
        quint32 next;
        // A string's offset in m_text; a number's low 32 bits (`size` holds its high ones).
        quint32 offset;
        quint32 keyOffset;
        quint32 keySize;
        // The first four bytes of an ASCII key, zero-padded, the first in the highest byte: two
        // keys whose prefixes differ compare as their prefixes do, so a lookup passes most
        // members without reading the text.
        quint32 keyPrefix;

        Span string() const { return {offset, size, form}; }
        Number number() const {
            const quint64 bits = quint64(size) << 32 | offset;
            Number value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        Span key() const { return {keyOffset, keySize, keyForm}; }
    };

    // Leaves the nodes a resize adds uninitialised: they are all written over at once.
    template <typename T> struct UninitialisedAllocator : std::allocator<T> {
        template <typename U> struct rebind { using other = UninitialisedAllocator<U>; };
        UninitialisedAllocator() = default;
        template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
        template <typename U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
        template <typename U, typename... Args> void construct(U* at, Args&&... args) {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    using Nodes = std::vector<Node, UninitialisedAllocator<Node>>;

    QString text(Span span) const;
    // A text that repeats (a key, or a string read with JsonRef::toSharedString); with a cache,
    // short ASCII texts seen before share one text.
    QString sharedText(Span span) const;
    bool textEquals(Span span, QStringView wanted) const;
    // Negative, zero or positive as QJsonDocument orders two keys of one object.
    int compareKeys(Span left, Span right) const;

    QByteArray m_text;
    Nodes m_nodes;
    // The array whose elements went to a sink, if any (the root is never one).
    quint32 m_handedArray = 0;
    // The texts of the keys (and shared strings) read so far, kept by the view a run's elements
    // are handed over through: each run is read on one thread, and the rules repeat the same few
    // hundred keys, component keys and option values.
    struct KeyCache;
    std::shared_ptr<KeyCache> m_keys;
};

class JsonArrayRef;
class JsonObjectRef;

/// One value of a ParsedJson, with the reading functions of QJsonValue; a missing member is
/// Undefined. Valid while its ParsedJson lives.
class JsonRef {
public:
    JsonRef() = default;

    QJsonValue::Type type() const {
        // In the order of ParsedJson::Kind.
        static constexpr QJsonValue::Type kTypes[] = {
            QJsonValue::Null,   QJsonValue::Bool,   QJsonValue::Bool,  QJsonValue::Double,
            QJsonValue::Double, QJsonValue::String, QJsonValue::Array, QJsonValue::Object};
        return m_json ? kTypes[quint8(node().kind)] : QJsonValue::Undefined;
    }
    bool isNull() const { return type() == QJsonValue::Null; }
    bool isUndefined() const { return m_json == nullptr; }
    bool isBool() const { return type() == QJsonValue::Bool; }
    bool isDouble() const { return type() == QJsonValue::Double; }
    bool isString() const { return type() == QJsonValue::String; }
    bool isArray() const { return type() == QJsonValue::Array; }
    bool isObject() const { return type() == QJsonValue::Object; }

    bool toBool() const;
    double toDouble() const;
    /// A number QJsonDocument keeps as an integer (a whole number written without a fraction
    /// or exponent that fits in 64 bits); none for any other value.
    std::optional<qint64> toInteger() const;
    QString toString() const;
    /// The same text; when this was handed to a JsonElementSink, a short ASCII text without
    /// escapes shares one QString with the equal texts read before it on the same thread. For
    /// texts that repeat across a document (component keys, option values), so that each is
    /// made once rather than once for every place it appears.
    QString toSharedString() const;
    /// A string's text when it is ASCII written without escapes (as Mivo writes UUIDs, dates and
    /// names), a view into the document; none for any other value.
    std::optional<QLatin1String> plainAscii() const;
    JsonArrayRef toArray() const;
    JsonObjectRef toObject() const;
    /// Whether this is the array whose elements the parse handed to its JsonElementSink (it then
    /// reads as an empty array here).
    bool elementsHandedOver() const { return m_json && m_index != 0 && m_index == m_json->m_handedArray; }

private:
    friend class ParsedJson;
    friend class JsonArrayRef;
    friend class JsonObjectRef;
    friend class JsonParser;

    JsonRef(const ParsedJson* json, quint32 index)
        : m_json(json)
        , m_index(index) {}
    const ParsedJson::Node& node() const { return m_json->m_nodes[m_index]; }

    const ParsedJson* m_json = nullptr;
    quint32 m_index = 0;
};

/// The elements of an array. Reading them in order costs one step each.
class JsonArrayRef {
public:
    JsonArrayRef() = default;

    qsizetype size() const { return m_json ? m_json->m_nodes[m_index].size : 0; }
    JsonRef at(qsizetype i) const;

private:
    friend class JsonRef;

    JsonArrayRef(const ParsedJson* json, quint32 index)
        : m_json(json)
        , m_index(index)
        , m_cursorNode(index + 1) {}

    const ParsedJson* m_json = nullptr;
    quint32 m_index = 0;
    mutable qsizetype m_cursor = 0;
    mutable quint32 m_cursorNode = 0;
};

/// The members of an object.
class JsonObjectRef {
public:
    JsonObjectRef() = default;
    // A copy gathers its members anew, so no unset entry is ever copied.
    JsonObjectRef(const JsonObjectRef& other)
        : m_json(other.m_json)
        , m_index(other.m_index) {}
    JsonObjectRef& operator=(const JsonObjectRef& other) {
        m_json = other.m_json;
        m_index = other.m_index;
        m_indexedCount = -1;
        return *this;
    }

    /// The members as written, duplicates counted: at least as many as members() gives.
    qsizetype size() const { return m_json ? m_json->m_nodes[m_index].size : 0; }
    /// The member of that key (of duplicates, the one QJsonDocument keeps); Undefined if none.
    JsonRef value(QStringView key) const;
    /// Every member once, duplicates dropped, in QJsonDocument's order.
    std::vector<std::pair<QString, JsonRef>> members() const;
    /// Calls `visit(key, value)` for the members() in their order, without collecting them
    /// first when the keys are already in that order.
    template <typename Visit> void forEachMember(Visit&& visit) const {
        if (!m_json) {
            return;
        }
        const auto& nodes = m_json->m_nodes;
        if (!nodes[m_index].sortedKeys) {
            for (const auto& [key, value] : members()) {
                visit(key, value);
            }
            return;
        }
        const quint32 end = nodes[m_index].next;
        for (quint32 at = m_index + 1; at < end; at = nodes[at].next) {
            visit(m_json->sharedText(nodes[at].key()), JsonRef(m_json, at));
        }
    }

private:
    friend class JsonRef;

    JsonObjectRef(const ParsedJson* json, quint32 index)
        : m_json(json)
        , m_index(index) {}
    std::vector<quint32> keptMembers() const;

    // The members of a small object with sorted keys, gathered on its first lookup: a reader
    // looks up most of them in turn, and the nodes of members far apart are seldom in the cache
    // by the time the next lookup walks past them again.
    static constexpr int kIndexedMembers = 12;
    struct IndexedMember {
        quint32 keyPrefix;
        quint32 node;
    };

    const ParsedJson* m_json = nullptr;
    quint32 m_index = 0;
    // -1 until gathered. Only the first m_indexedCount entries are ever written or read, so the
    // rest is left unset: a reader makes one of these for every object it reads.
    mutable int m_indexedCount = -1;
    mutable std::array<IndexedMember, kIndexedMembers> m_indexed;
};

} // namespace mivo
