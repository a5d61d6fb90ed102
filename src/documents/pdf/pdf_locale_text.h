#pragma once

#include "documents/pdf/plain_text_element.h"

#include <QString>
#include <QStringList>

// The language of one PDF document: turns the Persian labels the PDF services write into
// English, Dari or Pashto, picks among three literal forms, gives the page direction, wraps
// Pashto table headers and phrases a name with the father's name. Never fails.
class PdfLocaleText
{
public:
    // "fa_AF" → "fa", "PS" → "ps"; "en" is English, "ps" Pashto, anything else Dari.
    explicit PdfLocaleText(const QString &languageOrLocale);

    const QString &language() const { return m_language; }
    bool isEnglish() const { return m_language == QLatin1String("en"); }
    bool isPashto() const { return m_language == QLatin1String("ps"); }
    PdfTextDirection direction() const;

    QString pick(const QString &english, const QString &persian, const QString &pashto) const;
    QString translate(const QString &persianLabel) const;

    QStringList tableHeaderLines(const QString &persianHeader, int maximumRunes) const;
    QStringList transactionTableHeaderLines(const QString &persianHeader) const;
    double transactionTableHeaderFontSize(const QString &persianHeader) const;
    bool isDenseReceiverPhoneHeader(const QString &persianHeader) const;

    QString footerContactLabel() const;
    QString personWithFather(const QString &name, const QString &fatherName) const;

    // The contact labels of the document footer (the office address, a bar and the word for
    // phone) are a setting of the deployment.
    static void setFooterContactLabels(const QString &english, const QString &dari,
                                       const QString &pashto);

private:
    QString m_language;
};
