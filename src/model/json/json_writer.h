#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace mivo {

/// How the writer lays text out. `Pretty` is the rules file's form (two-space indent,
/// `"key" : value`, one member or element per line); `Compact` is one line without spaces,
/// the form of log lines.
enum class JsonLayout { Pretty, Compact };

/// Most containers the writer nests; the same bound as QJsonDocument's parser, so whatever is
/// written can be read back.
inline constexpr int kJsonMaximumNesting = 1024;

/// Deterministic JSON text: the same value always gives the same bytes. The keys of every
/// object are sorted by Unicode code point, "/" is written as "\/", control characters,
/// unpaired surrogates and U+FEFF as \u escapes, other text as UTF-8. Integers (QJsonValue keeps qint64)
/// are written exactly; doubles in the shortest form that reads back as the same double, a
/// negative zero as 0.
///
/// Throws RuleCodedError "json_non_finite_number" for an infinite or not-a-number double
/// (never written as null), "json_too_deep" beyond kJsonMaximumNesting containers and
/// "json_text_too_long" for a string or key of more than `longestText` UTF-16 units, which the
/// reader can be told to refuse.
QByteArray writeJson(const QJsonValue& value, JsonLayout layout,
                     qsizetype longestText = std::numeric_limits<qsizetype>::max());

/// An object whose own members keep the order given (for a fixed top-level order, as in log
/// lines); nested objects are sorted as by writeJson. Keys must be distinct.
QByteArray writeJsonObjectInOrder(const QList<std::pair<QString, QJsonValue>>& members, JsonLayout layout);

/// Writes JSON text straight from the caller's data into one growing buffer, with the layout,
/// escapes and number forms of writeJson. Object members come out in the order the caller
/// gives them: a caller that wants writeJson's bytes gives the keys in code-point order.
/// Throws as writeJson does.
class JsonTextWriter final {
public:
    explicit JsonTextWriter(JsonLayout layout, qsizetype expectedSize = 0);
    /// Hands the text on as it is written instead of keeping it: to `sink`, in blocks of
    /// exactly `blockBytes` bytes and a shorter last one at finish(), through a buffer of
    /// about twice that size. An exception `sink` throws ends the writing.
    JsonTextWriter(JsonLayout layout, qsizetype blockBytes, std::function<void(QByteArrayView)> sink);

    /// From here on a string or key of more than `units` UTF-16 units throws as writeJson says,
    /// before any of it is written.
    void limitTexts(qsizetype units) { m_longestText = units; }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    /// The key of the next member of the open object; its value comes next.
    void key(QStringView key);
    void key(QLatin1String key);

    void string(QStringView text);
    void string(QLatin1String text);
    void integer(qint64 value);
    /// As a QJsonValue holding `value` is written: a whole number that QJsonValue keeps as an
    /// integer is written as one.
    void number(double value);
    void boolean(bool value);
    void null();
    /// Any value; the members of its objects sorted by code point.
    void value(const QJsonValue& value);

    /// The text written so far; the writer is empty afterwards. Not for a writer with a sink.
    QByteArray take();
    /// Hands the rest of the text to the sink; the writer is empty afterwards.
    void finish();

private:
    struct Container {
        bool isArray;
        bool isEmpty;
    };

    void beforeValue();
    void beforeKey();
    void open(char bracket, bool isArray);
    void close(char bracket);
    void newline(qsizetype nesting);
    void quoted(QStringView text);
    void quoted(QLatin1String text);
    [[noreturn]] void textTooLong() const;
    // Copies the plain ASCII units from `at` on in blocks; returns where the blocks stopped.
    qsizetype copyPlainAscii(const char16_t* units, qsizetype at, qsizetype length);
    void escape(char16_t unit);
    void writeDouble(double value);

    // Room for `count` more bytes at the end of the text, to be written at once.
    char* room(qsizetype count) {
        if (m_limit - m_size < count) {
            grow(count);
        }
        char* const at = m_data + m_size;
        m_size += count;
        return at;
    }
    void put(char c) { *room(1) = c; }
    void put(const char* text, qsizetype count);
    void grow(qsizetype count);
    void reset();

    bool m_pretty;
    bool m_afterKey = false;
    std::vector<Container> m_open;
    // The text is the first m_size bytes of m_out, whose size is the room reserved: bytes are
    // stored through m_data without Qt's checks on every append. A QByteArray grows with
    // realloc, which moves a large buffer without copying it, and is handed out as it is.
    QByteArray m_out;
    char* m_data = nullptr;
    qsizetype m_size = 0;
    // Where room() stops and grows: the end of m_out, or with a sink the end of a block.
    qsizetype m_limit = 0;
    qsizetype m_blockBytes = 0;
    std::function<void(QByteArrayView)> m_sink;
    qsizetype m_longestText = std::numeric_limits<qsizetype>::max();
};

/// Orders texts by Unicode code point (UTF-16 order differs above the surrogates).
bool codePointLess(const QString& left, const QString& right);

/// The shortest decimal text that reads back as the same double (std::to_chars), with a
/// negative zero written as "0". The caller ensures the value is finite.
QByteArray shortestDoubleText(double value);

} // namespace mivo
