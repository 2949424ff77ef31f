/*
 * Builds a throwaway P-256 certificate authority and two leaf certificates it signs, and writes
 * them as PEM files for tests that need TLS. MakeCertificate sets the version, serial, validity
 * and subject, adds extensions through AddExtension in the signer's context, and signs last. Pem
 * and EncryptedPem serialise through a memory BIO that TakeText reads out and frees. Key and Cert
 * are the program's owning OpenSSL handles.
 */
#pragma once

// Certificates a test makes for itself with OpenSSL.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "server/OpenSslHandles.h"

namespace tavlesrv::test {

using Key = PrivateKey;
using Cert = Certificate;

inline void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context names the issuer and the subject so that extensions such as a key identifier can
    // be derived from them.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) throw std::runtime_error("bad extension");
    // X509_add_ext stores its own copy, so the extension made here is freed right after.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for key, signed by issuer (self-signed when issuer is null), that ends after
// the given days (negative: ended that long ago).
inline Cert MakeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer,
                            EVP_PKEY* issuerKey, bool ca, long serial, long days = 365) {
    Cert cert(X509_new());
    // Version value 2 is X.509 v3, the version that allows the extensions added below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // For days = 365, notBefore is one hour ago and notAfter is 365 days ahead. For days = -2,
    // notBefore is (-3)·86400 seconds ago and notAfter is two days ago, so the certificate has
    // already ended and its start still comes before its end.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), days < 0 ? (days - 1) * 24 * 3600 : -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    // The public key must be set before the subject key identifier "hash" below, which is computed
    // from it.
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("tavlesrv test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // With no issuer the certificate is its own signer, so its issuer name is its own subject.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // Only a CA certificate gets a critical CA:TRUE and the right to sign certificates and
    // revocation lists.
    AddExtension(cert.get(), signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage,
                 ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (!ca) {
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth,clientAuth");
        AddExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    }
    // Signing comes last because any later change would invalidate the signature. A self-signed
    // certificate is signed with its own key.
    X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return cert;
}

// The text written into a memory BIO, which is freed.
inline std::string TakeText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The memory BIO's data is not NUL-terminated, so the length from BIO_get_mem_data is used.
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return text;
}

inline std::string Pem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    return TakeText(bio);
}

inline std::string Pem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // The private key is written with no cipher and no pass phrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    return TakeText(bio);
}

// The key encrypted with a pass phrase, as an operator might have it from a CA's tool.
inline std::string EncryptedPem(EVP_PKEY* key, std::string passphrase) {
    BIO* bio = BIO_new(BIO_s_mem());
    // The key is written as PKCS#8 encrypted with AES-256-CBC under the given pass phrase.
    PEM_write_bio_PKCS8PrivateKey(bio, key, EVP_aes_256_cbc(), passphrase.data(),
                                  static_cast<int>(passphrase.size()), nullptr, nullptr);
    return TakeText(bio);
}

// A CA of the test's own and two certificates it signed for 127.0.0.1 and localhost, written
// into folder: ca.pem, server.pem and server.key, client.pem and client.key.
inline void WriteTestCertificates(const std::string& folder) {
    const Key caKey(EVP_EC_gen("P-256"));
    const Key serverKey(EVP_EC_gen("P-256"));
    const Key clientKey(EVP_EC_gen("P-256"));
    // EVP_EC_gen gives null when it fails; this stops the run before a null key reaches
    // MakeCertificate.
    if (!caKey || !serverKey || !clientKey) throw std::runtime_error("no key made");
    const Cert ca = MakeCertificate(caKey.get(), "Test CA", nullptr, nullptr, true, 1);
    const Cert server = MakeCertificate(serverKey.get(), "server", ca.get(), caKey.get(), false, 2);
    const Cert client = MakeCertificate(clientKey.get(), "client", ca.get(), caKey.get(), false, 3);
    const std::pair<const char*, std::string> files[] = {
        {"ca.pem", Pem(ca.get())},
        {"server.pem", Pem(server.get())},
        {"server.key", Pem(serverKey.get())},
        {"client.pem", Pem(client.get())},
        {"client.key", Pem(clientKey.get())},
    };
    for (const auto& [name, text] : files) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out << text;
        // A failed write or flush becomes an exception that names the file.
        if (!out.flush()) throw std::runtime_error("cannot write " + folder + "/" + name);
    }
}

}  // namespace tavlesrv::test
