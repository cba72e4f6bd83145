#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <vector>

class QTextCursor;
class QTextCharFormat;

namespace mivo {

/// A piece of a text and whether it sits between a pair of "**" markers.
struct EmphasisRun {
    QString text;
    bool emphasized = false;
    bool operator==(const EmphasisRun&) const = default;
};

/// Splits `text` at "**" pairs, left to right without nesting. An unpaired last marker stays in
/// the text with everything after it; an empty pair gives an empty emphasised run.
std::vector<EmphasisRun> emphasisRuns(const QString& text);

/// Inserts `text` at `cursor` as plain characters, emphasised runs in `emphasis`, the rest in
/// `regular`, each path's start kept together (`keepingPathStartsTogether`). Nothing in the
/// text is read as markup.
void insertEmphasizedText(QTextCursor& cursor, const QString& text, const QTextCharFormat& regular,
                          const QTextCharFormat& emphasis);

/// `text` with a word joiner (U+2060) after each "/" that begins a path (at the start or after
/// white space, and followed by a name): a line then never ends between a path's leading slash
/// and its first name, so a path wraps after a later separator or moves to the next line whole.
QString keepingPathStartsTogether(const QString& text);
/// `text` without the joiners `keepingPathStartsTogether` put in: what is read or copied of it.
QString withoutPathJoiners(QString text);

/// The character formats of a system font of `size` in the two weights, in `color`.
QTextCharFormat emphasisFormat(qreal size, QFont::Weight weight, const QColor& color);

/// The tooltip's text attributes: the system font of 12 in `weight`, the label colour of the
/// scheme at opacity 0.84.
QTextCharFormat tooltipTextFormat(QFont::Weight weight, const QColor& label);

} // namespace mivo
