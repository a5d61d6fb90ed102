// Throw-away TLS material for the fake service: a CA made when a test starts and a server
// certificate it signs for 127.0.0.1 and localhost. Nothing is read from or kept on disk
// except where a test asks for the CA as a PEM file.
#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>

struct TestCertificates
{
    QSslCertificate ca;
    QByteArray caPem;
    QSslCertificate server;
    QSslKey serverKey;

    // Makes a fresh CA and server certificate (EC P-256, valid for one day).
    static TestCertificates make();
};
