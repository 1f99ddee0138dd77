#pragma once

#include "kit/HUDBackground.h"

#include <functional>

class QLabel;
class HUDButton;

// Shown in place of the window's content when the journal store could not be opened: a title, the
// failure's full text (selectable, so it can be copied into a report) and "Try again".
class StoreFailedView : public HUDBackground {
    Q_OBJECT

public:
    StoreFailedView(const QString& error, std::function<void()> onRetry, QWidget* parent = nullptr);

    QString error() const;
    void setError(const QString& error);
    // What "Try again" does from now on; may be called while the old action runs.
    void setOnRetry(std::function<void()> onRetry);

    // The widest the column of title, text and button gets; longer text wraps.
    static constexpr int kMaximumWidth = 640;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumn();

    QWidget* m_column;
    QLabel* m_title;
    QLabel* m_error;
    QWidget* m_retrySlot;
    HUDButton* m_retry;
    std::function<void()> m_onRetry;
};
