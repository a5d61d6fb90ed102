// The application's button look with a label that wraps onto further lines instead of
// widening a narrow window (long Dari and Pashto labels at 320 pixels).
#pragma once

#include "widgets/app_button.h"

class WrappingButton : public AppButton
{
    Q_OBJECT
public:
    WrappingButton(const QString &label, AppButtonVariant variant, QWidget *parent = nullptr,
                   bool fullWidth = true);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};
