#include "shared/file_names.h"

#include <QTextBoundaryFinder>

namespace mivo {

qsizetype utf8Length(const QString& text) { return text.toUtf8().size(); }

QString utf8BytePrefix(const QString& text, qsizetype limit) {
    if (limit <= 0) {
        return {};
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype bytes = 0;
    for (qsizetype next = characters.toNextBoundary(); next != -1; next = characters.toNextBoundary()) {
        bytes += utf8Length(text.mid(end, next - end));
        if (bytes > limit) {
            break;
        }
        end = next;
    }
    return text.left(end);
}

QString pathExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) {
        return {};
    }
    return name.mid(dot + 1);
}

QString withoutPathExtension(const QString& name) {
    const QString extension = pathExtension(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

} // namespace mivo
