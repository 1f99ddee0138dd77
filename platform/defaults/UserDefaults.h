#pragma once

#include <QObject>
#include <QSettings>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// The program's preferences: an INI file under $XDG_CONFIG_HOME/quorvel, owner-only (cached briefs
// hold journal text). Every write reaches the disk at once. A named suite is a file of its own.
// When the folder or the file is not the person's own folder and file (a FIFO, a device, a link or
// folder owned by someone else), nothing there is read or written: the preferences live in memory
// for this run and problem() says why.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(const QString& suiteName = QStringLiteral("defaults"), QObject* parent = nullptr);
    ~UserDefaults() override;

    // The shared instance the program reads and writes; lives for the process.
    static UserDefaults& standard();

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    QString string(const QString& key) const;
    bool boolean(const QString& key) const;
    QStringList stringList(const QString& key) const;
    QByteArray data(const QString& key) const;
    bool contains(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    QString fileName() const;
    // Why the file is not used, or an empty text when it is.
    QString problem() const { return m_problem; }

signals:
    void changed(const QString& key);

private:
    void persist();
    QString m_fileName;
    QString m_problem;
    std::unique_ptr<QSettings> m_settings; // none while the preferences live in memory
    QVariantMap m_memory;
};
