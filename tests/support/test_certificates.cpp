/*
 * Builds a CA and a server certificate in memory with OpenSSL and hands them to Qt as PEM.
 * generate() makes the CA first, because its certificate and key are needed to sign the server's;
 * make() runs that once per process and gives out copies. Keys, certificates and BIOs are held in
 * unique_ptrs, and a failed check() throws std::runtime_error naming the step.
 */
#include "support/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace {

// Free must return void, which is why BIOs use BIO_free_all here: BIO_free returns int and would
// not match the parameter.
template <typename T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char *step)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + step);
}

KeyPtr newKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

// The context carries both certificates because the key identifiers are computed from them: "hash"
// from the subject's public key, "keyid" from the issuer's own subject key identifier. The public
// key must therefore be set before this is called.
void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy, so ext still belongs to this function and is freed below.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

CertPtr newCert(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey, bool isCa)
{
    CertPtr cert(X509_new());
    check(cert != nullptr, "cert");
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // With the top bit set, DER would put a zero byte in front to keep the number positive;
    // clearing it keeps the serial within eight bytes.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("VandriMel test"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    // Without an issuer the certificate names itself and is signed with its own key, which makes
    // it a self-signed root.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (isCa) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // The address needs an IP entry of its own, since a DNS entry does not match a connection
        // made to a numeric address.
        addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return cert;
}

QByteArray certPem(X509 *cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "cert pem");
    char *data = nullptr;
    // The BIO only lends its buffer, so the bytes are copied into the QByteArray before bio is
    // freed.
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<int>(len));
}

QByteArray keyPem(EVP_PKEY *key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "key pem");
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<int>(len));
}

} // namespace

namespace {

TestCertificates generate()
{
    KeyPtr caKey = newKey();
    CertPtr caCert = newCert(caKey.get(), "VandriMel test CA", nullptr, nullptr, true);
    KeyPtr serverKey = newKey();
    CertPtr serverCert = newCert(serverKey.get(), "127.0.0.1", caCert.get(), caKey.get(), false);

    TestCertificates out;
    out.caPem = certPem(caCert.get());
    out.ca = QSslCertificate(out.caPem, QSsl::Pem);
    out.server = QSslCertificate(certPem(serverCert.get()), QSsl::Pem);
    out.serverKey = QSslKey(keyPem(serverKey.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    // Qt's constructors answer unreadable PEM with a null object instead of throwing, so a failed
    // import is caught here.
    check(!out.ca.isNull() && !out.server.isNull() && !out.serverKey.isNull(), "qt import");
    return out;
}

} // namespace

// One set per process: every test builds its own service, and a fresh set each time ran
// OpenSSL's key decoders again and again while other threads of the process used OpenSSL too.
// OpenSSL 3.0's provider store is not safe against that: a full run crashed inside it once.
TestCertificates TestCertificates::make()
{
    static const TestCertificates shared = generate();
    return shared;
}
