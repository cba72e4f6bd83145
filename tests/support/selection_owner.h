#pragma once

#include <QProcess>
#include <QStringList>

namespace mivo::test {

/// Another program that holds a selection (the test's clipboard owner, started with `arguments`)
/// until this goes away. Needs MIVO_CLIPBOARD_OWNER, the owner's path.
class SelectionOwner {
public:
    explicit SelectionOwner(const QStringList& arguments) {
        m_process.start(QStringLiteral(MIVO_CLIPBOARD_OWNER), arguments);
        m_owned = m_process.waitForReadyRead(5000) && m_process.readLine().trimmed() == "owned";
    }
    ~SelectionOwner() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    bool owned() const { return m_owned; }
    qint64 processIdentifier() const { return m_process.processId(); }

private:
    QProcess m_process;
    bool m_owned = false;
};

} // namespace mivo::test
