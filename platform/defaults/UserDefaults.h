#pragma once

#include <QObject>
#include <QSettings>
#include <QVariant>
#include <memory>

// The program's preferences: an INI file under $XDG_CONFIG_HOME/quorvel, owner-only (cached briefs
// hold journal text). Every write reaches the disk at once. A named suite is a file of its own.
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

signals:
    void changed(const QString& key);

private:
    void persist();
    std::unique_ptr<QSettings> m_settings;
};
