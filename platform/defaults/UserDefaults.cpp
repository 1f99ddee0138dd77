#include "platform/defaults/UserDefaults.h"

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

} // namespace

UserDefaults::UserDefaults(const QString& suiteName, QObject* parent) : QObject(parent)
{
    makeOwnerOnlyPath(configFolder());
    QFile::setPermissions(configFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_settings =
        std::make_unique<QSettings>(configFolder() + "/" + suiteName + ".conf", QSettings::IniFormat);
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    static auto* defaults = new UserDefaults; // lives for the process, like the platform's
    return *defaults;
}

QVariant UserDefaults::value(const QString& key, const QVariant& fallback) const
{
    return m_settings->value(key, fallback);
}

QString UserDefaults::string(const QString& key) const
{
    return m_settings->value(key).toString();
}

bool UserDefaults::boolean(const QString& key) const
{
    return m_settings->value(key, false).toBool();
}

QStringList UserDefaults::stringList(const QString& key) const
{
    return m_settings->value(key).toStringList();
}

QByteArray UserDefaults::data(const QString& key) const
{
    return m_settings->value(key).toByteArray();
}

bool UserDefaults::contains(const QString& key) const
{
    return m_settings->contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    persist();
    emit changed(key);
}

void UserDefaults::remove(const QString& key)
{
    m_settings->remove(key);
    persist();
    emit changed(key);
}

QString UserDefaults::fileName() const
{
    return m_settings->fileName();
}

void UserDefaults::persist()
{
    m_settings->sync();
    QFile::setPermissions(m_settings->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
