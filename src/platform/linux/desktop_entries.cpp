#include "platform/linux/desktop_entries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <algorithm>

namespace mivo {

namespace {

/// The string escapes of a value: \s, \n, \t, \r and \\.
QString unescapeValue(const QString& raw) {
    QString value;
    value.reserve(raw.size());
    for (qsizetype index = 0; index < raw.size(); ++index) {
        const QChar c = raw[index];
        if (c != u'\\' || index + 1 == raw.size()) {
            value += c;
            continue;
        }
        const QChar next = raw[++index];
        switch (next.unicode()) {
        case 's':
            value += u' ';
            break;
        case 'n':
            value += u'\n';
            break;
        case 't':
            value += u'\t';
            break;
        case 'r':
            value += u'\r';
            break;
        case '\\':
            value += u'\\';
            break;
        default:
            // Kept as written: the Exec quoting reads its own backslashes later.
            value += c;
            value += next;
        }
    }
    return value;
}

bool isTrue(const QString& value) { return value == u"true"; }

QString lastDottedPart(const QString& id) { return id.section(u'.', -1); }

QString programName(const DesktopEntry& entry) {
    const DesktopExecArguments exec = desktopExecArguments(entry);
    return exec.error || exec.arguments.isEmpty() ? QString() : QFileInfo(exec.arguments.first()).fileName();
}

} // namespace

std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& content, const QString& id,
                                              const QString& path, const QStringList& languages) {
    QHash<QString, QString> values;
    bool inEntry = false;
    for (const QByteArray& rawLine : content.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            if (inEntry) {
                break; // only the first group counts
            }
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntry || equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        if (!values.contains(key)) {
            values.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    if (values.value(QStringLiteral("Type")) != u"Application" ||
        isTrue(values.value(QStringLiteral("Hidden")))) {
        return std::nullopt;
    }
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    entry.name = values.value(QStringLiteral("Name"));
    for (const QString& language : languages) {
        const QString localized = values.value(QStringLiteral("Name[%1]").arg(language));
        if (!localized.isEmpty()) {
            entry.name = localized;
            break;
        }
    }
    entry.name = unescapeValue(entry.name);
    entry.exec = unescapeValue(values.value(QStringLiteral("Exec")));
    entry.icon = unescapeValue(values.value(QStringLiteral("Icon")));
    entry.workingDirectory = unescapeValue(values.value(QStringLiteral("Path")));
    entry.startupWMClass = unescapeValue(values.value(QStringLiteral("StartupWMClass")));
    entry.terminal = isTrue(values.value(QStringLiteral("Terminal")));
    entry.noDisplay = isTrue(values.value(QStringLiteral("NoDisplay")));
    entry.mimeTypes = values.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    return entry;
}

DesktopExecArguments desktopExecArguments(const DesktopEntry& entry, const QList<QUrl>& items) {
    QStringList localFiles;
    QStringList links;
    for (const QUrl& item : items) {
        if (item.isLocalFile()) {
            localFiles.append(item.toLocalFile());
            links.append(item.toLocalFile());
        } else {
            links.append(QString::fromUtf8(item.toEncoded()));
        }
    }
    // First split by the quoting rules, remembering which arguments were quoted: a field code
    // stands for arguments only where it is a whole unquoted argument.
    struct Word {
        QString text;
        bool quoted = false;
    };
    QList<Word> words;
    std::optional<Word> current;
    bool inQuotes = false;
    const QString& exec = entry.exec;
    for (qsizetype index = 0; index < exec.size(); ++index) {
        const QChar c = exec[index];
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && index + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec[index + 1])) {
                current->text += exec[++index];
            } else {
                current->text += c;
            }
        } else if (c == u' ' || c == u'\t') {
            if (current) {
                words.append(*current);
                current.reset();
            }
        } else {
            if (!current) {
                current = Word{};
            }
            if (c == u'"') {
                inQuotes = true;
                current->quoted = true;
            } else {
                current->text += c;
            }
        }
    }
    if (inQuotes) {
        return {{}, DesktopExecError::unbalancedQuote};
    }
    if (current) {
        words.append(*current);
    }

    DesktopExecArguments result;
    for (const Word& word : words) {
        if (!word.quoted) {
            if (word.text == u"%f" || word.text == u"%u") {
                const QStringList& given = word.text == u"%f" ? localFiles : links;
                if (!given.isEmpty()) {
                    result.arguments.append(given.first());
                }
                continue;
            }
            if (word.text == u"%F" || word.text == u"%U") {
                result.arguments.append(word.text == u"%F" ? localFiles : links);
                continue;
            }
            if (word.text == u"%i") {
                if (!entry.icon.isEmpty()) {
                    result.arguments << QStringLiteral("--icon") << entry.icon;
                }
                continue;
            }
        }
        QString text;
        for (qsizetype index = 0; index < word.text.size(); ++index) {
            const QChar c = word.text[index];
            if (c != u'%') {
                text += c;
                continue;
            }
            if (index + 1 == word.text.size()) {
                return {{}, DesktopExecError::unknownFieldCode};
            }
            switch (word.text[++index].unicode()) {
            case '%':
                text += u'%';
                break;
            case 'c':
                text += entry.name;
                break;
            case 'k':
                text += entry.path;
                break;
            case 'f':
            case 'F':
            case 'u':
            case 'U':
            case 'i':
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm':
                break;
            default:
                return {{}, DesktopExecError::unknownFieldCode};
            }
        }
        result.arguments.append(text);
    }
    if (result.arguments.isEmpty()) {
        result.error = DesktopExecError::empty;
    }
    return result;
}

std::optional<QString> defaultApplicationID(const QStringList& types, const QStringList& listFiles,
                                            const DesktopEntryIndex& index) {
    QList<QHash<QString, QStringList>> lists;
    for (const QString& listFile : listFiles) {
        QFile file(listFile);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        QHash<QString, QStringList> defaults;
        bool inDefaults = false;
        for (const QByteArray& rawLine : file.read(1 << 20).split('\n')) {
            const QString line = QString::fromUtf8(rawLine).trimmed();
            if (line.startsWith(u'[')) {
                inDefaults = line == u"[Default Applications]";
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            if (inDefaults && equals > 0) {
                defaults.insert(line.left(equals).trimmed(),
                                line.mid(equals + 1).split(u';', Qt::SkipEmptyParts));
            }
        }
        lists.append(defaults);
    }
    QList<DesktopEntry> entries = index.entries();
    std::sort(entries.begin(), entries.end(),
              [](const DesktopEntry& a, const DesktopEntry& b) { return a.id < b.id; });
    for (const QString& type : types) {
        for (const QHash<QString, QStringList>& defaults : lists) {
            for (QString id : defaults.value(type)) {
                id = id.trimmed();
                if (id.endsWith(u".desktop")) {
                    id.chop(8);
                }
                if (index.find(id)) {
                    return id;
                }
            }
        }
        for (const DesktopEntry& entry : entries) {
            if (entry.mimeTypes.contains(type)) {
                return entry.id;
            }
        }
    }
    return std::nullopt;
}

QStringList mimeAppsListFiles() {
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        files.append(folder + QStringLiteral("/mimeapps.list"));
    }
    for (const QString& folder : DesktopEntryIndex::applicationFolders()) {
        files.append(folder + QStringLiteral("/mimeapps.list"));
    }
    return files;
}

void DesktopEntryIndex::forEachDesktopFile(
    const QStringList& folders,
    const std::function<void(const QString& id, const QString& path, const QByteArray& content)>& visit) {
    QSet<QString> seen;
    for (const QString& folder : folders) {
        const QDir root(folder);
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                           QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (files.hasNext()) {
            const QString path = files.next();
            QString id = root.relativeFilePath(path);
            id.chop(int(sizeof(".desktop") - 1));
            id.replace(u'/', u'-');
            // A hidden entry still hides the same id in later folders.
            const QString key = id.toLower();
            if (seen.contains(key)) {
                continue;
            }
            seen.insert(key);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            visit(id, path, file.read(1 << 20));
        }
    }
}

DesktopEntryIndex DesktopEntryIndex::scan(const QStringList& folders, const QStringList& languages) {
    DesktopEntryIndex index;
    forEachDesktopFile(folders, [&](const QString& id, const QString& path, const QByteArray& content) {
        if (auto entry = parseDesktopEntry(content, id, path, languages)) {
            index.insert(std::move(*entry));
        }
    });
    return index;
}

QList<DesktopEntry> DesktopEntryIndex::installedApplications(const QStringList& folders,
                                                             const QStringList& languages) {
    QList<DesktopEntry> applications;
    forEachDesktopFile(folders, [&](const QString& id, const QString& path, const QByteArray& content) {
        std::optional<DesktopEntry> entry = parseDesktopEntry(content, id, path, languages);
        if (entry && !entry->noDisplay) {
            applications.append(std::move(*entry));
        }
    });
    return applications;
}

QStringList DesktopEntryIndex::applicationFolders() {
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

QStringList DesktopEntryIndex::userLanguages() {
    const QString name = QLocale().name(); // "de_DE"
    QStringList languages{name};
    const QString language = name.section(u'_', 0, 0);
    if (language != name) {
        languages.append(language);
    }
    return languages;
}

void DesktopEntryIndex::insert(DesktopEntry entry) { m_entries.insert(entry.id, std::move(entry)); }

const DesktopEntry* DesktopEntryIndex::find(const QString& id) const {
    const auto found = m_entries.constFind(id);
    return found == m_entries.constEnd() ? nullptr : &*found;
}

const DesktopEntry* DesktopEntryIndex::match(const ApplicationHints& hints) const {
    QStringList ids = m_entries.keys();
    std::sort(ids.begin(), ids.end());
    const auto first = [&](auto&& accepts) -> const DesktopEntry* {
        for (const QString& id : ids) {
            const DesktopEntry& entry = *m_entries.constFind(id);
            if (accepts(entry)) {
                return &entry;
            }
        }
        return nullptr;
    };
    const auto equalsIgnoringCase = [](const QString& left, const QString& right) {
        return !right.isEmpty() && left.compare(right, Qt::CaseInsensitive) == 0;
    };
    if (!hints.applicationID.isEmpty()) {
        QString claimed = hints.applicationID;
        if (claimed.endsWith(u".desktop")) {
            claimed.chop(8);
        }
        if (const DesktopEntry* entry = find(claimed)) {
            return entry;
        }
        if (const DesktopEntry* entry =
                first([&](const DesktopEntry& e) { return equalsIgnoringCase(e.id, claimed); })) {
            return entry;
        }
    }
    for (const QString& windowName : {hints.windowClass, hints.windowInstance}) {
        if (windowName.isEmpty()) {
            continue;
        }
        if (const DesktopEntry* entry =
                first([&](const DesktopEntry& e) { return e.startupWMClass == windowName; })) {
            return entry;
        }
    }
    if (const DesktopEntry* entry = first([&](const DesktopEntry& e) {
            return equalsIgnoringCase(e.id, hints.windowClass) ||
                   equalsIgnoringCase(e.id, hints.windowInstance) ||
                   equalsIgnoringCase(lastDottedPart(e.id), hints.windowClass) ||
                   equalsIgnoringCase(lastDottedPart(e.id), hints.windowInstance);
        })) {
        return entry;
    }
    return first([&](const DesktopEntry& e) {
        if (e.terminal) {
            return false;
        }
        const QString program = programName(e);
        return !program.isEmpty() && (program == hints.executable || program == hints.command);
    });
}

QHash<QString, QString> DesktopEntryIndex::paths() const {
    QHash<QString, QString> paths;
    for (const DesktopEntry& entry : m_entries) {
        paths.insert(entry.id, entry.path);
    }
    return paths;
}

} // namespace mivo
