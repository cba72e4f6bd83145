#include "shared/localization.h"

#include "platform/settings.h"
#include "shared/stamped_cache.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <atomic>
#include <map>
#include <optional>

Q_LOGGING_CATEGORY(lcLocalization, "mivo.shared.localization")

namespace mivo {

namespace {

const QString kLanguageKey = QStringLiteral("appLanguage");

std::atomic<AppLanguage> g_language{AppLanguage::English};
std::atomic<quint64> g_generation{0};
QPointer<Settings> g_settings;
QMetaObject::Connection g_connection;

AppLanguage languageFromSetting(const Settings* settings) {
    return settings ? appLanguageIn(*settings) : AppLanguage::English;
}

// Tables are immutable resources: each is read once, on first use, and kept.
struct TableStore {
    QMutex mutex;
    QString root = QStringLiteral(":/i18n");
    // (language folder, table) -> entries; none when the folder or table is missing.
    std::map<std::pair<QString, QString>, std::optional<QHash<QString, QString>>> tables;
    // Language folder -> whether it exists, kept with the tables (every lookup asks).
    std::map<QString, bool> folders;
};

TableStore& store() {
    static TableStore instance;
    return instance;
}

using LoadedTable = std::optional<QHash<QString, QString>>;

// What the store answered this thread, so that lookups after a thread's first take no lock
// (the rules' parallel validation looks texts up from several threads at once). The store never
// changes or drops a table or folder it has answered until setLocalizationRoot, which moves the
// generation on.
struct ThreadTables {
    std::map<std::pair<QString, QString>, const LoadedTable*> tables;
    std::map<QString, bool> folders;
};

ThreadTables& threadTables() {
    thread_local StampedCache<quint64, ThreadTables> tables;
    return tables.under(g_generation.load(std::memory_order_acquire));
}

const LoadedTable& loadedTable(const QString& folder, const QString& table) {
    ThreadTables& cached = threadTables();
    const auto known = cached.tables.find({folder, table});
    if (known != cached.tables.end()) {
        return *known->second;
    }
    auto& s = store();
    QMutexLocker lock(&s.mutex);
    auto it = s.tables.find({folder, table});
    if (it == s.tables.end()) {
        // A table may be split into parts ("RuleCopy.json", "RuleCopy.triggers.json", ...) so
        // that each area keeps its own texts; the parts are read in name order.
        std::optional<QHash<QString, QString>> entries;
        const QDir dir(s.root + u'/' + folder);
        const QStringList parts = dir.entryList(
            {table + QStringLiteral(".json"), table + QStringLiteral(".*.json")}, QDir::Files, QDir::Name);
        for (const QString& part : parts) {
            QFile file(dir.filePath(part));
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            QJsonParseError error{};
            const auto document = QJsonDocument::fromJson(file.readAll(), &error);
            if (!document.isObject()) {
                qCWarning(lcLocalization)
                    << "Unreadable string table" << file.fileName() << error.errorString();
                continue;
            }
            if (!entries) {
                entries.emplace();
            }
            const QJsonObject object = document.object();
            for (auto entry = object.begin(); entry != object.end(); ++entry) {
                if (entry.value().isString()) {
                    entries->insert(entry.key(), entry.value().toString());
                }
            }
        }
        it = s.tables.emplace(std::pair{folder, table}, std::move(entries)).first;
    }
    cached.tables.emplace(std::pair{folder, table}, &it->second);
    return it->second;
}

std::optional<QString> tableEntry(const QString& folder, const QString& table, const QString& key) {
    const LoadedTable& entries = loadedTable(folder, table);
    if (!entries) {
        return std::nullopt;
    }
    auto entry = entries->constFind(key);
    if (entry == entries->constEnd()) {
        return std::nullopt;
    }
    return *entry;
}

bool folderExists(const QString& folder) {
    ThreadTables& cached = threadTables();
    const auto known = cached.folders.find(folder);
    if (known != cached.folders.end()) {
        return known->second;
    }
    auto& s = store();
    QMutexLocker lock(&s.mutex);
    auto it = s.folders.find(folder);
    if (it == s.folders.end()) {
        it = s.folders.emplace(folder, QDir(s.root + u'/' + folder).exists()).first;
    }
    cached.folders.emplace(folder, it->second);
    return it->second;
}

// A template is read by user-perceived characters: "{" or "}" counts as a brace only as a
// character of its own, not when a combining mark rides on it.
class TemplateCharacters {
public:
    explicit TemplateCharacters(const QString& text)
        : m_text(text) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        m_starts.append(0);
        for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
            m_starts.append(next);
        }
        if (m_starts.constLast() != text.size()) {
            m_starts.append(text.size());
        }
    }

    qsizetype count() const { return m_starts.size() - 1; }
    qsizetype start(qsizetype character) const { return m_starts[character]; }
    bool is(qsizetype character, char16_t brace) const {
        return m_starts[character + 1] - m_starts[character] == 1 && m_text[m_starts[character]] == brace;
    }
    /// The next "}" after `character`, or -1.
    qsizetype closingBrace(qsizetype character) const {
        for (qsizetype next = character + 1; next < count(); ++next) {
            if (is(next, u'}')) {
                return next;
            }
        }
        return -1;
    }
    QStringView between(qsizetype open, qsizetype close) const {
        return QStringView(m_text).mid(start(open + 1), start(close) - start(open + 1));
    }

private:
    const QString& m_text;
    QList<qsizetype> m_starts;
};

// Walks the template placeholder by placeholder; returns false when one is malformed.
template <typename Visit> bool walkPlaceholders(const QString& text, Visit visit) {
    const TemplateCharacters characters(text);
    qsizetype i = 0;
    while (i < characters.count()) {
        if (!characters.is(i, u'{')) {
            ++i;
            continue;
        }
        const qsizetype close = characters.closingBrace(i);
        if (close < 0 || close == i + 1) {
            return false;
        }
        visit(characters.between(i, close).toString());
        i = close + 1;
    }
    return true;
}

} // namespace

AppLanguage appLanguageIn(const Settings& settings) {
    return settings.stringValue(kLanguageKey) == u"zh-Hans" ? AppLanguage::SimplifiedChinese
                                                            : AppLanguage::English;
}

QString appLanguageRawValue(AppLanguage language) {
    return language == AppLanguage::SimplifiedChinese ? QStringLiteral("zh-Hans") : QStringLiteral("en");
}

QString appStringTableName(AppStringTable table) {
    switch (table) {
    case AppStringTable::RuleCopy:
        return QStringLiteral("RuleCopy");
    case AppStringTable::AppUI:
        return QStringLiteral("AppUI");
    case AppStringTable::PermissionCopy:
        return QStringLiteral("PermissionCopy");
    case AppStringTable::ExecutionLogs:
        return QStringLiteral("ExecutionLogs");
    }
    return QStringLiteral("RuleCopy");
}

void installLocalizationSettings(Settings* settings) {
    if (g_connection) {
        QObject::disconnect(g_connection);
    }
    g_settings = settings;
    g_language = languageFromSetting(settings);
    if (settings) {
        g_connection =
            QObject::connect(settings, &Settings::changed, settings, [settings](const QString& key) {
                if (key == kLanguageKey) {
                    g_language = languageFromSetting(settings);
                }
            });
    }
}

AppLanguage storedAppLanguage() { return g_settings ? g_language.load() : AppLanguage::English; }

QString localizedAppStringIn(AppLanguage language, const QString& key, const QString& englishDefault,
                             AppStringTable table) {
    QString folder = appLanguageRawValue(language);
    // A language whose folder is missing falls back to the base (English) tables.
    if (!folderExists(folder)) {
        folder = appLanguageRawValue(AppLanguage::English);
    }
    const auto entry = tableEntry(folder, appStringTableName(table), key);
    if (!entry) {
        return englishDefault.isEmpty() ? key : englishDefault;
    }
    return entry->isEmpty() ? englishDefault : *entry;
}

QString localizedAppString(const QString& key, const QString& englishDefault, AppStringTable table) {
    return localizedAppStringIn(storedAppLanguage(), key, englishDefault, table);
}

bool placeholdersAreWellFormed(const QString& text) {
    return walkPlaceholders(text, [](const QString&) {});
}

QStringList placeholderNames(const QString& text) {
    QStringList names;
    if (!walkPlaceholders(text, [&](const QString& name) { names.append(name); })) {
        return {};
    }
    return names;
}

bool placeholdersMatch(const QString& translated, const QString& englishDefault) {
    if (!placeholdersAreWellFormed(translated) || !placeholdersAreWellFormed(englishDefault)) {
        return false;
    }
    QStringList a = placeholderNames(translated);
    QStringList b = placeholderNames(englishDefault);
    a.sort();
    b.sort();
    return a == b;
}

QString fillPlaceholders(const QString& text, const PlaceholderArguments& arguments) {
    const TemplateCharacters characters(text);
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < characters.count()) {
        const qsizetype close = characters.is(i, u'{') ? characters.closingBrace(i) : -1;
        if (close < 0) {
            result.append(
                QStringView(text).mid(characters.start(i), characters.start(i + 1) - characters.start(i)));
            ++i;
            continue;
        }
        const QString name = characters.between(i, close).toString();
        auto argument = arguments.constFind(name);
        if (argument != arguments.constEnd()) {
            result.append(*argument);
        } else {
            result.append(u'{').append(name).append(u'}');
        }
        i = close + 1;
    }
    return result;
}

QString localizedAppStringWithArguments(const QString& key, const QString& englishDefault,
                                        const PlaceholderArguments& arguments, AppStringTable table) {
    const QString looked = localizedAppString(key, englishDefault, table);
    // The English text stands either way; only a translation is checked.
    const bool usable = looked == englishDefault || placeholdersMatch(looked, englishDefault);
    return fillPlaceholders(usable ? looked : englishDefault, arguments);
}

QString localizedAppStringWithBoldArguments(const QString& key, const QString& englishDefault,
                                            const PlaceholderArguments& arguments, AppStringTable table) {
    PlaceholderArguments bold;
    for (auto it = arguments.constBegin(); it != arguments.constEnd(); ++it) {
        bold.insert(it.key(), QStringLiteral("**") + it.value() + QStringLiteral("**"));
    }
    return localizedAppStringWithArguments(key, englishDefault, bold, table);
}

quint64 localizationGeneration() { return g_generation.load(); }

namespace detail {
void setLocalizationRoot(const QString& root) {
    auto& s = store();
    QMutexLocker lock(&s.mutex);
    s.root = root;
    s.tables.clear();
    s.folders.clear();
    ++g_generation;
}
} // namespace detail

} // namespace mivo
