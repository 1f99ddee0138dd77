#pragma once

#include <QFont>
#include <QWidget>
#include <functional>

class LineClampText;
class SheetTitle;

// The home screen's heading: the greeting for the time of day with the person's first name, glowing,
// in capitals (cut at a word end when the column is narrower), and under it one line of day facts, cut
// at the end when it does not fit.
class Greeting : public QWidget {
    Q_OBJECT

public:
    explicit Greeting(QWidget* parent = nullptr);

    // The home screen's line of day facts. Also works the greeting out again, as every redraw of the
    // home screen does; nothing refreshes it on a timer.
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    // The greeting as written (the display shows it in capitals).
    QString greeting() const { return m_greeting; }

    // Where the greeting takes the hour and the name from; the local clock and greetingFirstName()
    // unless replaced (tests).
    using HourSource = std::function<int()>;
    using NameSource = std::function<QString()>;
    void setSources(HourSource hour, NameSource name);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshGreeting();
    // The greeting in capitals, cut after its last whole word that fits the width.
    void showGreeting();

    QString m_greeting;
    QFont m_titleFont;
    SheetTitle* m_title;
    LineClampText* m_subtitle;
    QString m_subtitleText;
    HourSource m_hour;
    NameSource m_name;
};
