#include "model/document/signature_text.h"

#include <QStringView>

namespace mivo {

namespace {
bool isSeparator(QChar c) {
    switch (c.unicode()) {
    case u'\\':
    case u'|':
    case u':':
    case u',':
    case u'=':
    case u'&':
    case u'[':
    case u']':
    case u'{':
    case u'}':
        return true;
    default:
        return false;
    }
}
} // namespace

QString escapedSignatureText(const QString& text) {
    // Qt's character search is vectorised; a rule may hold megabytes of text.
    qsizetype first = text.size();
    for (const QChar separator : QStringView(u"\\|:,=&[]{}")) {
        const qsizetype at = QStringView(text).first(first).indexOf(separator);
        if (at >= 0) {
            first = at;
        }
    }
    if (first == text.size()) {
        // Nothing to escape: the text itself, shared rather than copied.
        return text;
    }
    QString result;
    result.reserve(text.size() + 16);
    result.append(QStringView(text).first(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isSeparator(c)) {
            result += QLatin1Char('\\');
        }
        result += c;
    }
    return result;
}

QString unescapedSignatureText(const QString& piece) {
    if (piece == QLatin1String("\\0")) {
        return QString();
    }
    // Most pieces hold no escape: the piece itself, shared rather than copied.
    const qsizetype firstEscape = piece.indexOf(u'\\');
    if (firstEscape < 0) {
        return piece;
    }
    QString result;
    result.reserve(piece.size());
    result.append(QStringView(piece).first(firstEscape));
    for (qsizetype i = firstEscape; i < piece.size(); ++i) {
        if (piece[i] == u'\\') {
            ++i;
            if (i == piece.size()) {
                break;
            }
        }
        result += piece[i];
    }
    return result;
}

QStringList splitSignatureText(const QString& text, QChar separator) {
    // Each piece is cut out whole: a signature is split for every subscription key a start
    // reads.
    QStringList pieces;
    qsizetype start = 0;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            ++i; // the escape and the unit after it stay in the piece
            continue;
        }
        if (c == u'{' || c == u'[') {
            ++depth;
        } else if ((c == u'}' || c == u']') && depth > 0) {
            --depth;
        } else if (c == separator && depth == 0) {
            pieces.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.sliced(start));
    return pieces;
}

qsizetype indexOfUnescaped(const QString& text, QChar separator) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++i;
        } else if (text[i] == separator) {
            return i;
        }
    }
    return -1;
}

} // namespace mivo
