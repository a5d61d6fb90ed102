/*
 * Puts text or a PNG file on the system clipboard through Qt, behind a replaceable process-wide
 * instance. Both setters first look for a running QGuiApplication; without one, setText does
 * nothing and setImageFile returns false.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace {
Clipboard *g_override = nullptr;
}

Clipboard &Clipboard::instance()
{
    if (g_override)
        return *g_override;
    static SystemClipboard real;
    return real;
}

void Clipboard::setInstance(Clipboard *clipboard)
{
    g_override = clipboard;
}

void SystemClipboard::setText(const QString &text)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
}

bool SystemClipboard::setImageFile(const QString &path)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Decoded before the clipboard is touched, so an unreadable image leaves its old content in
    // place.
    const QImage image = QImage::fromData(bytes, "PNG");
    if (image.isNull())
        return false;
    // The clipboard takes ownership in setMimeData, and no return lies between here and there.
    auto *mime = new QMimeData;
    mime->setImageData(image);
    mime->setData(QStringLiteral("image/png"), bytes);
    mime->setUrls({QUrl::fromLocalFile(path)});
    app->clipboard()->setMimeData(mime);
    return true;
}
