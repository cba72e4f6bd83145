#include "platform/http_transfer.h"

#include <QByteArrayList>
#include <QStringDecoder>

namespace mivo {

namespace {

/// Splits `header` at ";" outside quotes.
QByteArrayList parameters(const QByteArray& header) {
    QByteArrayList parts;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const char c = header[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && quoted && i + 1 < header.size()) {
            current += c;
            current += header[++i];
            continue;
        } else if (c == ';' && !quoted) {
            parts.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    parts.append(current.trimmed());
    return parts;
}

QString unquoted(QByteArray value) {
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
        value = value.mid(1, value.size() - 2);
        QByteArray plain;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            plain += value[i];
        }
        value = plain;
    }
    return QString::fromUtf8(value);
}

/// charset'language'percent-encoded (RFC 5987); none when it does not decode.
std::optional<QString> extendedValue(const QByteArray& value) {
    const qsizetype first = value.indexOf('\'');
    const qsizetype second = first < 0 ? -1 : value.indexOf('\'', first + 1);
    if (second < 0) {
        return std::nullopt;
    }
    const QByteArray charset = value.left(first).toLower();
    const QByteArray bytes = QByteArray::fromPercentEncoding(value.mid(second + 1));
    if (charset == "utf-8") {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        return decoder.hasError() ? std::nullopt : std::optional(text);
    }
    if (charset == "iso-8859-1") {
        return QString::fromLatin1(bytes);
    }
    return std::nullopt;
}

} // namespace

QString contentDispositionFileName(const QByteArray& header) {
    QString plain;
    for (const QByteArray& parameter : parameters(header)) {
        const qsizetype equals = parameter.indexOf('=');
        if (equals <= 0) {
            continue;
        }
        const QByteArray name = parameter.left(equals).trimmed().toLower();
        const QByteArray value = parameter.mid(equals + 1).trimmed();
        if (name == "filename*") {
            if (const std::optional<QString> extended = extendedValue(value);
                extended && !extended->isEmpty()) {
                return *extended;
            }
        } else if (name == "filename" && plain.isEmpty()) {
            plain = unquoted(value);
        }
    }
    return plain;
}

QString mimeTypeWithoutParameters(const QByteArray& contentType) {
    return QString::fromLatin1(contentType.split(';').constFirst().trimmed().toLower());
}

} // namespace mivo
