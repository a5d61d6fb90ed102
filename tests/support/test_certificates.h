// Throw-away TLS material for the fake service: a CA made once per test process and a server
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

    // The process's CA and server certificate (EC P-256, made on first use, valid for one day).
    static TestCertificates make();
};
