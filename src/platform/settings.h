#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace mivo {

/// The user defaults: typed values under plain string keys. Every write and removal announces
/// the key through `changed`, also when it came from this process.
///
/// Main thread only.
class Settings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The stored value, or none when the key is absent.
    virtual std::optional<QVariant> value(const QString& key) const = 0;
    /// Stores `value`; announces the key only when the stored value changed. A flag or a whole
    /// number stored as its text (as the file backend reads every value back) is unchanged.
    void setValue(const QString& key, const QVariant& value);
    /// Removes the key; announces it only when it was present.
    void remove(const QString& key);
    bool contains(const QString& key) const { return value(key).has_value(); }
    /// Why the stored settings could not be read (one sentence): the defaults stand in, and
    /// changes are kept until Mivo quits without being saved. Empty while they are read and
    /// saved as usual.
    virtual QString fileProblem() const { return {}; }

    // Typed readers: a missing key or a value of another type gives the fallback. Stored texts
    // such as "true" and "1" read as what they spell, since the file backend keeps texts.
    bool boolValue(const QString& key, bool fallback = false) const;
    qint64 integerValue(const QString& key, qint64 fallback = 0) const;
    double numberValue(const QString& key, double fallback = 0) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    QStringList stringListValue(const QString& key, const QStringList& fallback = {}) const;

signals:
    void changed(const QString& key);

protected:
    virtual void store(const QString& key, const QVariant& value) = 0;
    virtual void erase(const QString& key) = 0;
};

} // namespace mivo
