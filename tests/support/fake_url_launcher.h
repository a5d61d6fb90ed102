// Records the links a test's screens try to open; can answer failure or throw.
#pragma once

#include "platform/url_launcher.h"

#include <QList>

#include <stdexcept>

class FakeUrlLauncher final : public UrlLauncher
{
public:
    enum class Mode { succeed, fail, raise };

    bool openExternal(const QUrl &url) override
    {
        opened.append(url);
        if (mode == Mode::raise)
            throw std::runtime_error("no handler for the link");
        return mode == Mode::succeed;
    }

    Mode mode = Mode::succeed;
    QList<QUrl> opened;
};
