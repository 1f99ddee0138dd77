#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The base of the program's own errors. description() is the whole text for a person or a bug report
// (each subclass says what it holds); what() gives the same text in UTF-8, so that code that knows
// only std::exception still says something useful. Catching DescribedError reads any of them.
class DescribedError : public std::exception {
public:
    QString description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

protected:
    // Subclasses work their text out from their own fields before they are built, and hand it here.
    explicit DescribedError(QString description);

private:
    QString m_description;
    QByteArray m_what;
};
