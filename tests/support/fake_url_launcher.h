// Records the links a test's screens try to open; can answer failure or throw.
#pragma once

#include "platform/url_launcher.h"

#include <QHash>
#include <QList>

#include <stdexcept>

class FakeUrlLauncher final : public UrlLauncher
{
public:
    enum class Mode { succeed, fail, raise };

    bool openExternal(const QUrl &url) override
    {
        opened.append(url);
        const Mode outcome = outcomes.value(url.toString(), outcomes.value(url.scheme(), mode));
        if (outcome == Mode::raise)
            throw std::runtime_error("no handler for the link");
        return outcome == Mode::succeed;
    }

    Mode mode = Mode::succeed;
    // Per link (its full text) or per scheme ("https", "tg"): the outcome instead of mode.
    QHash<QString, Mode> outcomes;
    QList<QUrl> opened;
};
