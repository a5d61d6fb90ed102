// A page's view of a load that failed: an error icon, the catalogue's words for what went
// wrong and a retry button, in place of the page's content, so that a ledger that could not be
// read never looks like an empty one or like zeros. The message is "load-error-message", the
// button "load-error-retry".
#pragma once

#include <QWidget>

#include <functional>

class AppButton;
class QLabel;

class LoadErrorView : public QWidget
{
    Q_OBJECT
public:
    explicit LoadErrorView(std::function<void()> retry, QWidget *parent = nullptr);

    void setTexts(const QString &message, const QString &retryLabel);
    QString message() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    AppButton *m_retry = nullptr;
};
