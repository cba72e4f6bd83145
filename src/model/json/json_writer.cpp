#include "model/json/json_writer.h"

#include "platform/rule_coded_error.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>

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

class Writer final {
public:
    explicit Writer(JsonLayout layout)
        : m_pretty(layout == JsonLayout::Pretty) {}

    void writeValue(const QJsonValue& value, int nesting) {
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            m_out += "null";
            break;
        case QJsonValue::Bool:
            m_out += value.toBool() ? "true" : "false";
            break;
        case QJsonValue::Double:
            writeNumber(value);
            break;
        case QJsonValue::String:
            writeString(value.toString());
            break;
        case QJsonValue::Array:
            writeArray(value.toArray(), nesting + 1);
            break;
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            QStringList keys = object.keys();
            std::sort(keys.begin(), keys.end(), codePointLess);
            QList<std::pair<QString, QJsonValue>> members;
            members.reserve(keys.size());
            for (const QString& key : keys) {
                members.append({key, object.value(key)});
            }
            writeObject(members, nesting + 1);
            break;
        }
        }
    }

    void writeObject(const QList<std::pair<QString, QJsonValue>>& members, int nesting) {
        checkNesting(nesting);
        if (members.isEmpty()) {
            m_out += "{}";
            return;
        }
        m_out += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first) {
                m_out += ',';
            }
            first = false;
            newline(nesting);
            writeString(key);
            m_out += m_pretty ? " : " : ":";
            writeValue(member, nesting);
        }
        newline(nesting - 1);
        m_out += '}';
    }

    QByteArray take() { return std::move(m_out); }

private:
    void writeArray(const QJsonArray& array, int nesting) {
        checkNesting(nesting);
        if (array.isEmpty()) {
            m_out += "[]";
            return;
        }
        m_out += '[';
        bool first = true;
        for (const QJsonValue& element : array) {
            if (!first) {
                m_out += ',';
            }
            first = false;
            newline(nesting);
            writeValue(element, nesting);
        }
        newline(nesting - 1);
        m_out += ']';
    }

    void writeNumber(const QJsonValue& value) {
        // QJsonValue keeps whole numbers that fit as qint64; only CBOR tells them apart.
        const QCborValue cbor = QCborValue::fromJsonValue(value);
        if (cbor.isInteger()) {
            m_out += QByteArray::number(cbor.toInteger());
            return;
        }
        const double d = value.toDouble();
        if (!std::isfinite(d)) {
            throw RuleCodedError(QStringLiteral("json_non_finite_number"),
                                 QStringLiteral("A number that is not finite cannot be written."));
        }
        m_out += shortestDoubleText(d);
    }

    void writeString(const QString& text) {
        m_out += '"';
        const qsizetype length = text.size();
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t unit = text.at(i).unicode();
            switch (unit) {
            case u'"':
                m_out += "\\\"";
                continue;
            case u'\\':
                m_out += "\\\\";
                continue;
            case u'/':
                m_out += "\\/";
                continue;
            case u'\b':
                m_out += "\\b";
                continue;
            case u'\f':
                m_out += "\\f";
                continue;
            case u'\n':
                m_out += "\\n";
                continue;
            case u'\r':
                m_out += "\\r";
                continue;
            case u'\t':
                m_out += "\\t";
                continue;
            default:
                break;
            }
            if (unit < 0x20) {
                escape(unit);
            } else if (unit < 0x80) {
                m_out += char(unit);
            } else if (QChar::isHighSurrogate(unit) && i + 1 < length &&
                       QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                m_out += QStringView(text).mid(i, 2).toUtf8();
                ++i;
            } else if (QChar::isSurrogate(unit)) {
                // UTF-8 cannot carry an unpaired surrogate; the escape keeps the text exact.
                escape(unit);
            } else {
                m_out += QStringView(text).mid(i, 1).toUtf8();
            }
        }
        m_out += '"';
    }

    void escape(char16_t unit) {
        static const char hex[] = "0123456789abcdef";
        m_out += "\\u";
        m_out += hex[(unit >> 12) & 0xF];
        m_out += hex[(unit >> 8) & 0xF];
        m_out += hex[(unit >> 4) & 0xF];
        m_out += hex[unit & 0xF];
    }

    void newline(int nesting) {
        if (m_pretty) {
            m_out += '\n';
            m_out += QByteArray(2 * nesting, ' ');
        }
    }

    static void checkNesting(int nesting) {
        if (nesting > kJsonMaximumNesting) {
            throw RuleCodedError(QStringLiteral("json_too_deep"),
                                 QStringLiteral("The document is nested too deeply to be written."));
        }
    }

    bool m_pretty;
    QByteArray m_out;
};

} // namespace

QByteArray writeJson(const QJsonValue& value, JsonLayout layout) {
    Writer writer(layout);
    writer.writeValue(value, 0);
    return writer.take();
}

QByteArray writeJsonObjectInOrder(const QList<std::pair<QString, QJsonValue>>& members, JsonLayout layout) {
    Writer writer(layout);
    writer.writeObject(members, 1);
    return writer.take();
}

bool codePointLess(const QString& left, const QString& right) {
    return std::lexicographical_compare(
        left.cbegin(), left.cend(), right.cbegin(), right.cend(),
        [](QChar a, QChar b) { return codePointRank(a.unicode()) < codePointRank(b.unicode()); });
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
