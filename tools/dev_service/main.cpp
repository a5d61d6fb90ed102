// The development service: the test service as a program, for trying the application by
// hand. It listens on 127.0.0.1 with a CA of its own and writes a ready file with its address
// and the CA's PEM file, which `make run` hands to the application.
//
//   vandrimel_dev_service [--state FILE] [--ready-file FILE]
#include "support/dev_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vandrimel-dev-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("VandriMel development service"));
    parser.addHelpOption();
    const QCommandLineOption stateOption(QStringLiteral("state"),
                                         QStringLiteral("State file (default: %1).")
                                             .arg(DevService::defaultStateFile()),
                                         QStringLiteral("file"));
    const QCommandLineOption readyOption(
        QStringLiteral("ready-file"),
        QStringLiteral("Written once listening: the address, then the CA file."),
        QStringLiteral("file"));
    parser.addOption(stateOption);
    parser.addOption(readyOption);
    parser.process(app);

    DevService dev(parser.isSet(stateOption) ? parser.value(stateOption)
                                             : DevService::defaultStateFile());
    if (!dev.service().isListening()) {
        std::fprintf(stderr, "vandrimel_dev_service: cannot listen on 127.0.0.1\n");
        return 1;
    }
    QString error;
    if (!dev.load(&error)) {
        std::fprintf(stderr, "vandrimel_dev_service: %s\n", qPrintable(error));
        return 1;
    }

    const QString url = dev.service().baseUrl();
    const QString ca = dev.service().caCertificatePath();
    if (parser.isSet(readyOption)) {
        QSaveFile ready(parser.value(readyOption));
        if (!ready.open(QIODevice::WriteOnly) ||
            ready.write((url + QLatin1Char('\n') + ca + QLatin1Char('\n')).toUtf8()) < 0 ||
            !ready.commit()) {
            std::fprintf(stderr, "vandrimel_dev_service: cannot write the ready file\n");
            return 1;
        }
    }
    std::printf("VandriMel development service at %s (CA %s, state %s)\n", qPrintable(url),
                qPrintable(ca), qPrintable(dev.stateFile()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
