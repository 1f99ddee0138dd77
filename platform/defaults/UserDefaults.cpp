#include "platform/defaults/UserDefaults.h"

#include "platform/core/OwnPath.h"
#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

namespace {

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quorvel");
}

// Creates `path` and each missing folder above it owner-only from the start: the preferences hold
// cached briefs, which are journal text.
void makeOwnerOnlyPath(const QString& path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(absolute).isDir())
        return;
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute)
        makeOwnerOnlyPath(parent);
    ::mkdir(QFile::encodeName(absolute).constData(), 0700); // a failure shows when the file is written
}

// Why the folder or the file cannot hold the preferences, or an empty text. Checked without opening
// anything: reading a FIFO would block the main thread until someone writes to it.
QString problemWith(const QString& folder, const QString& file)
{
    for (const auto& [path, kind] :
         {std::pair{folder, ownpath::Kind::folder}, std::pair{file, ownpath::Kind::file}}) {
        if (const std::optional<ownpath::Problem> problem = ownpath::check(path, kind))
            return QStringLiteral("%1 is %2").arg(path, problem->reason);
    }
    return {};
}

} // namespace

UserDefaults::UserDefaults(const QString& suiteName, QObject* parent)
    : QObject(parent), m_fileName(configFolder() + QStringLiteral("/") + suiteName + QStringLiteral(".conf"))
{
    makeOwnerOnlyPath(configFolder());
    m_problem = problemWith(configFolder(), m_fileName);
    if (!m_problem.isEmpty()) {
        qCWarning(logApp).noquote() << "preferences kept in memory for this run:" << m_problem;
        return;
    }
    QFile::setPermissions(configFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_settings = std::make_unique<QSettings>(m_fileName, QSettings::IniFormat);
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    static auto* defaults = new UserDefaults; // lives for the process, like the platform's
    return *defaults;
}

QVariant UserDefaults::value(const QString& key, const QVariant& fallback) const
{
    return m_settings ? m_settings->value(key, fallback) : m_memory.value(key, fallback);
}

QString UserDefaults::string(const QString& key) const
{
    return value(key).toString();
}

bool UserDefaults::boolean(const QString& key) const
{
    return value(key, false).toBool();
}

QStringList UserDefaults::stringList(const QString& key) const
{
    return value(key).toStringList();
}

QByteArray UserDefaults::data(const QString& key) const
{
    return value(key).toByteArray();
}

bool UserDefaults::contains(const QString& key) const
{
    return m_settings ? m_settings->contains(key) : m_memory.contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    if (m_settings)
        m_settings->setValue(key, value);
    else
        m_memory.insert(key, value);
    persist();
    emit changed(key);
}

void UserDefaults::remove(const QString& key)
{
    if (m_settings)
        m_settings->remove(key);
    else
        m_memory.remove(key);
    persist();
    emit changed(key);
}

QString UserDefaults::fileName() const
{
    return m_fileName;
}

void UserDefaults::persist()
{
    if (!m_settings)
        return;
    m_settings->sync();
    QFile::setPermissions(m_settings->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
