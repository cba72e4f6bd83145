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

/// The interpreter's name without its version ("python3.11" -> "python", "nodejs" -> "node").
QString interpreterKind(const QString& programName) {
    QString kind = programName;
    while (!kind.isEmpty() && (kind.back().isDigit() || kind.back() == u'.')) {
        kind.chop(1);
    }
    if (kind == u"nodejs") {
        return QStringLiteral("node");
    }
    if (kind == u"gjs-console") {
        return QStringLiteral("gjs");
    }
    return kind;
}

bool isShell(const QString& kind) {
    static const QStringList shells = {QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("dash"),
                                       QStringLiteral("zsh"), QStringLiteral("ksh"),  QStringLiteral("mksh"),
                                       QStringLiteral("fish")};
    return shells.contains(kind);
}

/// The options of an interpreter that run code given on the command line: no script follows.
bool runsGivenCode(const QString& kind, const QString& option) {
    if (isShell(kind) || kind == u"python" || kind == u"pypy" || kind == u"gjs") {
        return option == u"-c";
    }
    if (kind == u"node") {
        return option == u"-e" || option == u"--eval" || option == u"-p" || option == u"--print";
    }
    if (kind == u"perl") {
        return option == u"-e" || option == u"-E";
    }
    if (kind == u"ruby" || kind == u"lua" || kind == u"luajit") {
        return option == u"-e";
    }
    if (kind == u"php") {
        return option == u"-r";
    }
    return false;
}

/// The options of an interpreter that take the next argument as their value.
bool takesValue(const QString& kind, const QString& option) {
    if (kind == u"python" || kind == u"pypy") {
        return option == u"-W" || option == u"-X" || option == u"--check-hash-based-pycs";
    }
    if (kind == u"java") {
        return option == u"-cp" || option == u"-classpath" || option == u"--class-path" || option == u"-p" ||
               option == u"--module-path" || option == u"--add-modules";
    }
    if (kind == u"node") {
        return option == u"-r" || option == u"--require" || option == u"--import" || option == u"--loader" ||
               option == u"--experimental-loader";
    }
    if (kind == u"ruby") {
        return option == u"-I" || option == u"-r" || option == u"-C";
    }
    if (kind == u"lua" || kind == u"luajit") {
        return option == u"-l";
    }
    if (kind == u"php") {
        return option == u"-c" || option == u"-d" || option == u"-z";
    }
    if (kind == u"gjs") {
        return option == u"-I" || option == u"--include-path";
    }
    if (isShell(kind)) {
        return option == u"-o" || option == u"-O" || option == u"+O";
    }
    return false;
}

/// The options that name a module or archive to run: the next argument is the script.
std::optional<QString> scriptOption(const QString& kind, const QString& option) {
    if ((kind == u"python" || kind == u"pypy") && option == u"-m") {
        return QStringLiteral("-m ");
    }
    if (kind == u"java" && (option == u"-m" || option == u"--module")) {
        return QStringLiteral("-m ");
    }
    if (kind == u"java" && option == u"-jar") {
        return QString();
    }
    return std::nullopt;
}

/// What an entry's Exec line runs.
CommandIdentity execIdentity(const DesktopEntry& entry) {
    const DesktopExecArguments exec = desktopExecArguments(entry);
    return exec.error ? CommandIdentity{} : commandIdentity(exec.arguments);
}

/// Whether the script of an entry's Exec line is the process's script: the same text, or the
/// same absolute path once a relative one is taken from the folder the entry starts in (the
/// home folder unless it names one).
bool sameScript(const DesktopEntry& entry, const QString& entryScript, const QString& processScript) {
    if (entryScript.isEmpty() || processScript.isEmpty()) {
        return false;
    }
    if (entryScript == processScript) {
        return true;
    }
    if (!QFileInfo(processScript).isAbsolute() || entryScript.startsWith(u"-m ")) {
        return false;
    }
    const QString folder = entry.workingDirectory.isEmpty() ? QDir::homePath() : entry.workingDirectory;
    const QString resolved = QFileInfo(entryScript).isAbsolute() ? entryScript : folder + u'/' + entryScript;
    return QDir::cleanPath(resolved) == QDir::cleanPath(processScript);
}

/// The entry's Exec runs a script on an interpreter and the process runs another one.
bool execContradicts(const DesktopEntry& entry, const ApplicationHints& hints) {
    if (hints.script.isEmpty()) {
        return false;
    }
    const CommandIdentity exec = execIdentity(entry);
    return isInterpreter(exec.program) && !exec.script.isEmpty() &&
           !sameScript(entry, exec.script, hints.script);
}

/// The entry's Exec runs the program of the process: an interpreter only with the same script,
/// another program by its name, which is the executable, the first argument or the script that
/// an interpreter runs.
bool execRuns(const DesktopEntry& entry, const ApplicationHints& hints) {
    const CommandIdentity exec = execIdentity(entry);
    if (exec.program.isEmpty()) {
        return false;
    }
    if (isInterpreter(exec.program)) {
        return sameScript(entry, exec.script, hints.script);
    }
    return exec.program == hints.executable || exec.program == hints.command ||
           (!hints.script.isEmpty() && exec.program == QFileInfo(hints.script).fileName());
}

} // namespace

bool isInterpreter(const QString& programName) {
    static const QStringList kinds = {
        QStringLiteral("python"),   QStringLiteral("pypy"), QStringLiteral("perl"),
        QStringLiteral("ruby"),     QStringLiteral("node"), QStringLiteral("java"),
        QStringLiteral("electron"), QStringLiteral("sh"),   QStringLiteral("bash"),
        QStringLiteral("dash"),     QStringLiteral("zsh"),  QStringLiteral("ksh"),
        QStringLiteral("mksh"),     QStringLiteral("fish"), QStringLiteral("tclsh"),
        QStringLiteral("wish"),     QStringLiteral("lua"),  QStringLiteral("luajit"),
        QStringLiteral("php"),      QStringLiteral("gjs"),  QStringLiteral("mono"),
        QStringLiteral("guile")};
    return !programName.isEmpty() && kinds.contains(interpreterKind(programName));
}

CommandIdentity commandIdentity(const QStringList& arguments) {
    qsizetype index = 0;
    CommandIdentity identity{QFileInfo(arguments.value(0)).fileName(), {}};
    if (identity.program == u"env") {
        // env [-i] [-u NAME] [NAME=VALUE]... PROGRAM ARGUMENTS...
        for (++index; index < arguments.size(); ++index) {
            const QString& argument = arguments[index];
            if (argument == u"-u" || argument == u"--unset" || argument == u"-C" || argument == u"--chdir") {
                ++index;
            } else if (!argument.startsWith(u'-') && !argument.contains(u'=')) {
                break;
            }
        }
        if (index >= arguments.size()) {
            return identity;
        }
        identity.program = QFileInfo(arguments[index]).fileName();
    }
    if (!isInterpreter(identity.program)) {
        return identity;
    }
    const QString kind = interpreterKind(identity.program);
    for (++index; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument == u"--") {
            identity.script = arguments.value(index + 1);
            break;
        }
        if (argument == u"-" || runsGivenCode(kind, argument)) {
            break;
        }
        if (!argument.startsWith(u'-')) {
            identity.script = argument;
            break;
        }
        if (const std::optional<QString> prefix = scriptOption(kind, argument)) {
            if (index + 1 < arguments.size()) {
                identity.script = *prefix + arguments[index + 1];
            }
            break;
        }
        if (takesValue(kind, argument)) {
            ++index;
        }
    }
    return identity;
}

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
    if (!hints.launchedFrom.isEmpty()) {
        const QString launchedFrom = QDir::cleanPath(hints.launchedFrom);
        if (const DesktopEntry* entry =
                first([&](const DesktopEntry& e) { return QDir::cleanPath(e.path) == launchedFrom; })) {
            return entry;
        }
        if (const DesktopEntry* entry = find(QFileInfo(launchedFrom).completeBaseName())) {
            return entry;
        }
    }
    for (const QString& windowName : {hints.windowClass, hints.windowInstance}) {
        if (windowName.isEmpty()) {
            continue;
        }
        if (const DesktopEntry* entry = first([&](const DesktopEntry& e) {
                return e.startupWMClass == windowName && !execContradicts(e, hints);
            })) {
            return entry;
        }
    }
    if (const DesktopEntry* entry = first([&](const DesktopEntry& e) {
            return (equalsIgnoringCase(e.id, hints.windowClass) ||
                    equalsIgnoringCase(e.id, hints.windowInstance) ||
                    equalsIgnoringCase(lastDottedPart(e.id), hints.windowClass) ||
                    equalsIgnoringCase(lastDottedPart(e.id), hints.windowInstance)) &&
                   !execContradicts(e, hints);
        })) {
        return entry;
    }
    // An entry that names its windows' class is the process's only when they bear it: the
    // same program (or script) run for another purpose makes windows of another class.
    const bool windowsNamed = !hints.windowClass.isEmpty() || !hints.windowInstance.isEmpty();
    return first([&](const DesktopEntry& e) {
        return !e.terminal && (e.startupWMClass.isEmpty() || !windowsNamed) && execRuns(e, hints);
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
