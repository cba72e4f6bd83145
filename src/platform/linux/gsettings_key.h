#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QProcess;

namespace mivo {

/// Follows one GSettings key through `gsettings` children, never waiting on them: a
/// `gsettings monitor` that runs while this lives and reports each change without polling, and a
/// `gsettings get` for the value at the start (started second, so that no change in between is
/// lost). Values come in GVariant's text form ("'prefer-dark'", "['xkb:us::eng']", "@as []").
/// The children end with Mivo, however it ends (`childEndingWithParent`). Main thread only.
class GSettingsKey final : public QObject {
    Q_OBJECT

public:
    /// Starts following at once; the first value comes later, from the event loop.
    GSettingsKey(const QString& schema, const QString& key, QObject* parent = nullptr);
    /// Ends its children without waiting for them.
    ~GSettingsKey() override;
    GSettingsKey(const GSettingsKey&) = delete;
    GSettingsKey& operator=(const GSettingsKey&) = delete;

    /// The items of a GVariant text array of strings or of tuples of strings, each item as its
    /// strings: "['a', 'b']" gives {{a}, {b}}, "[('ibus', 'x')]" {{ibus, x}}, "@as []" none.
    /// Nothing when the text is not such an array.
    static std::optional<QList<QStringList>> stringItems(QStringView text);

signals:
    /// The value at the start, and after each change.
    void valueChanged(const QString& value);
    /// The value cannot be read: no gsettings, or no such schema or key.
    void unreadable();

private:
    /// A `gsettings` child with these arguments, not started yet.
    QProcess* child(const QStringList& arguments);
    void onLine(const QProcess* child, const QByteArray& line);

    QString m_key;
    QProcess* m_monitor = nullptr;
    QProcess* m_read = nullptr;
    /// A change came from the monitor: it is newer than what the reading prints.
    bool m_changed = false;
    bool m_valueRead = false;
};

} // namespace mivo
