#include "model/configurations/rule_text_transform.h"

#include "model/json/hex_digit.h"

#include <QByteArray>
#include <QStringDecoder>

namespace mivo {

namespace {

RuleTextTransformResult success(QString text) { return {std::move(text), std::nullopt}; }

RuleTextTransformResult invalid() { return {std::nullopt, RuleTextTransformError::invalidEncodedText}; }

// Strict UTF-8: an invalid or truncated sequence is an error, never a replacement character.
std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

bool hasUnpairedSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return true;
        }
    }
    return false;
}

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Whole groups of four from the standard alphabet; "=" only as the last one or two characters.
bool isStrictBase64(const QString& text) {
    if (text.size() % 4 != 0) {
        return false;
    }
    qsizetype padding = 0;
    if (text.endsWith(QStringLiteral("=="))) {
        padding = 2;
    } else if (text.endsWith(u'=')) {
        padding = 1;
    }
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > 0x7f || !isBase64Character(static_cast<char>(c.unicode()))) {
            return false;
        }
    }
    return true;
}

bool isUrlUnreserved(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // The query characters of a URL, less the ones that separate query items ("&", "+", "=", "?").
    static constexpr char kAllowed[] = "-._~!$'()*,;:@/";
    for (const char allowed : kAllowed) {
        if (allowed != '\0' && c == allowed) {
            return true;
        }
    }
    return false;
}

int hexValue(QChar c) { return c.unicode() < 0x80 ? hexDigitValue(char(c.unicode())) : -1; }

QString capitalizedWords(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool atWordStart = true;
    qsizetype i = 0;
    while (i < text.size()) {
        // One code point at a time, so a character outside the BMP is mapped whole.
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        if (length == 1 && text.at(i).isSpace()) {
            result += character;
            atWordStart = true;
        } else {
            result += atWordStart ? character.toUpper() : character.toLower();
            atWordStart = false;
        }
        i += length;
    }
    return result;
}

QString normalizedLineEndings(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

RuleTextTransformResult urlEncoded(const QString& text) {
    if (hasUnpairedSurrogate(text)) {
        return invalid();
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString result;
    for (const char byte : text.toUtf8()) {
        if (isUrlUnreserved(byte)) {
            result += QLatin1Char(byte);
        } else {
            const auto b = static_cast<unsigned char>(byte);
            result += u'%';
            result += QLatin1Char(kHex[b >> 4]);
            result += QLatin1Char(kHex[b & 0xf]);
        }
    }
    return success(result);
}

RuleTextTransformResult urlDecoded(const QString& text) {
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'%') {
            // Copy the run up to the next "%" as UTF-8.
            const qsizetype next = text.indexOf(u'%', i);
            const qsizetype end = next < 0 ? text.size() : next;
            const QString run = text.mid(i, end - i);
            if (hasUnpairedSurrogate(run)) {
                return invalid();
            }
            bytes += run.toUtf8();
            i = end - 1;
            continue;
        }
        const int high = i + 1 < text.size() ? hexValue(text.at(i + 1)) : -1;
        const int low = i + 2 < text.size() ? hexValue(text.at(i + 2)) : -1;
        if (high < 0 || low < 0) {
            return invalid();
        }
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    const std::optional<QString> decoded = decodeUtf8(bytes);
    return decoded ? success(*decoded) : invalid();
}

RuleTextTransformResult base64Decoded(const QString& text) {
    if (!isStrictBase64(text)) {
        return invalid();
    }
    const auto decoding =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoding) {
        return invalid();
    }
    const std::optional<QString> decoded = decodeUtf8(*decoding);
    return decoded ? success(*decoded) : invalid();
}

} // namespace

RuleTextTransformResult applyTextTransform(const QString& text, RuleTextTransform transform) {
    switch (transform) {
    case RuleTextTransform::trim:
        return success(text.trimmed());
    case RuleTextTransform::uppercase:
        return success(text.toUpper());
    case RuleTextTransform::lowercase:
        return success(text.toLower());
    case RuleTextTransform::capitalizeWords:
        return success(capitalizedWords(text));
    case RuleTextTransform::normalizeLineEndings:
        return success(normalizedLineEndings(text));
    case RuleTextTransform::base64Encode:
        return success(QString::fromLatin1(text.toUtf8().toBase64()));
    case RuleTextTransform::base64Decode:
        return base64Decoded(text);
    case RuleTextTransform::urlEncode:
        return urlEncoded(text);
    case RuleTextTransform::urlDecode:
        return urlDecoded(text);
    }
    return invalid();
}

} // namespace mivo
