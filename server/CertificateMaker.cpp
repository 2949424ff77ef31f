/*
 * Uses OpenSSL to make TLS material: a P-256 CA, a server certificate signed by that CA, PKCS#12
 * bundles for client devices, and an expiry list for a certificate file. MakeCertificates writes
 * the server certificate, its key and the CA certificate into one PEM file. It puts the CA key in
 * a separate "-ca-key.pem" file beside it. MakeClientCertificate reads both files back, finds the
 * CA by its matching key, and signs a client certificate with it. Every certificate is built by
 * MakeCertificate. Files are replaced only when force is set, and the old ones are first renamed
 * aside.
 */
#include "server/CertificateMaker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/FileIO.h"
#include "server/OpenSslHandles.h"
#include "server/SafeFileName.h"
#include "server/VisitorAddress.h"

namespace tavlesrv {

namespace {

// Seconds per day. X509_gmtime_adj takes its offsets in seconds.
constexpr long kDay = 24 * 3600;
constexpr long kAuthorityDays = 3650;
// Below the 825 days Apple's systems take for a certificate of a CA the user installed.
constexpr long kLeafDays = 730;

// Empties OpenSSL's error queue so that this failure's entries do not linger for later calls.
std::runtime_error Failed(const std::string& text) {
    ERR_clear_error();
    return std::runtime_error(text);
}

void Check(bool ok, const char* what) {
    if (!ok) throw Failed(std::string("OpenSSL greidde ikkje å ") + what);
}

PrivateKey NewKey() {
    PrivateKey key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "lage ein EC-nøkkel (P-256)");
    return key;
}

// Random and positive, so no two certificates of one CA share a serial number.
void SetRandomSerial(X509* cert) {
    // With 16 random bytes the serial has 128 bits.
    unsigned char bytes[16];
    Check(RAND_bytes(bytes, sizeof bytes) == 1, "lage eit serienummer");
    // Clearing the top bit keeps the big-endian value non-negative. Setting the low bit keeps the
    // first byte in 1..127, so the serial is never zero or short.
    bytes[0] &= 0x7F;
    bytes[0] |= 0x01;
    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_bin2bn(bytes, sizeof bytes, nullptr),
                                                       &BN_free);
    Check(number && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert)) != nullptr,
          "setje serienummeret");
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    // The context carries both the issuer and the subject. This lets "hash" and "keyid" values be
    // computed from their keys.
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "lage ei sertifikatutviding");
    // An index of -1 appends the extension. X509_add_ext stores its own copy, so the local one is
    // freed whatever the result.
    const int added = X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
    Check(added == 1, "leggje til ei sertifikatutviding");
}

enum class Role { Authority, Server, Client };

// A certificate for key; self-signed when issuer is null.
Certificate MakeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer,
                            EVP_PKEY* issuerKey, Role role, const std::string& altNames) {
    Certificate cert(X509_new());
    Check(cert != nullptr, "lage eit sertifikat");
    // Version value 2 means X.509 v3, which is the version that allows extensions.
    Check(X509_set_version(cert.get(), 2) == 1, "setje sertifikatversjonen");
    SetRandomSerial(cert.get());
    // An hour back: a phone whose clock runs a little behind still takes it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // For a leaf this is 730 × 86400 = 63,072,000 seconds from now. A CA gets 3650 days.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()),
                    (role == Role::Authority ? kAuthorityDays : kLeafDays) * kDay);
    Check(X509_set_pubkey(cert.get(), key) == 1, "setje den offentlege nøkkelen");
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("tavlesrv"), -1, -1, 0);
    // A common name holds at most 64 characters.
    const std::string shown = commonName.substr(0, 64);
    Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(shown.c_str()), -1,
                                     -1, 0) == 1,
          "setje namnet i sertifikatet");
    // A self-signed certificate is its own signer, so its issuer name equals its subject name.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // The subject key identifier is added first. For a self-signed certificate the signer is the
    // certificate itself, so the identifier is already present when the authority key identifier
    // is derived from it.
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (role == Role::Authority) {
        // pathlen:0 lets this CA sign end-entity certificates but no further CAs.
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert.get(), signer, NID_ext_key_usage,
                     role == Role::Server ? "serverAuth" : "clientAuth");
        // Only server certificates get names here. A CA never gets alternative names, and clients
        // are passed an empty string.
        if (!altNames.empty())
            AddExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    }
    // With no issuer key, the certificate signs itself with its own key.
    Check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0,
          "signere sertifikatet");
    return cert;
}

std::string MemoryText(BIO* bio) {
    char* data = nullptr;
    // Memory BIO data carries no terminating zero, so the returned length sets the string's size.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string Pem(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    Check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "skrive sertifikatet");
    return MemoryText(bio.get());
}

std::string Pem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    Check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr,
                                          nullptr) == 1,
          "skrive nøkkelen");
    return MemoryText(bio.get());
}

std::vector<Certificate> ReadCertificates(const std::string& text) {
    std::vector<Certificate> certificates;
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    // Reads certificates until no PEM block is left. The failed final read leaves an error on the
    // queue, which is cleared just below.
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        certificates.emplace_back(cert);
    ERR_clear_error();
    return certificates;
}

// A server must never stop to ask a terminal for a key's pass phrase.
int NoPassphrase(char*, int, int, void*) { return -1; }

PrivateKey ReadKey(const std::string& text) {
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    // Because the callback returns -1, a key protected by a pass phrase fails to load and the
    // result is a null key.
    PrivateKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr));
    ERR_clear_error();
    return key;
}

bool Exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a dangling symlink still counts as an existing file.
    return ::lstat(path.c_str(), &info) == 0;
}

// "20261213-142501" in local time, as the operator reads the folder.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves path aside to "<path>.old-<stamp>" (never over another file); the new name.
std::string KeepAside(const std::string& path) {
    const std::string base = path + ".old-" + Stamp();
    std::string kept = base;
    // The plain name is tried first, then "-2", "-3" and so on. RENAME_NOREPLACE makes a taken
    // name fail with EEXIST instead of being replaced.
    for (int attempt = 2; attempt < 100; ++attempt) {
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0)
            return kept;
        // Any error other than a name clash ends the attempts at once and throws with errno's
        // text.
        if (errno != EEXIST) break;
        kept = base + "-" + std::to_string(attempt);
    }
    throw Failed("Fila " + path + " kan ikkje flyttast til " + kept + ": " +
                 std::strerror(errno));
}

void WriteSecret(const std::string& path, const std::string& bytes) {
    // Mode 0600 asks for a file only its owner can read and write.
    if (const std::error_code error = WriteNewFile(path, bytes, 0600))
        throw Failed("Fila " + path + " kan ikkje skrivast: " + error.message());
}

bool IsAddress(const std::string& name) {
    // A buffer sized for an IPv6 address also holds an IPv4 one.
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, name.c_str(), buffer) == 1 ||
           ::inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

bool IsHostName(const std::string& name) {
    // 253 characters is the longest a DNS name can be.
    if (name.empty() || name.size() > 253 || name.front() == '.' || name.front() == '-')
        return false;
    // Only ASCII letters, digits, hyphens and dots are allowed, so "my_host" is refused.
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.'))
            return false;
    return true;
}

// The subjectAltName value: each name as DNS or IP; a name that is neither is refused here
// (a comma would otherwise add a name of its own).
std::string AltNames(const std::vector<std::string>& names) {
    std::string value;
    for (const std::string& name : names) {
        std::string entry;
        if (IsAddress(name))
            entry = "IP:" + name;
        else if (IsHostName(name))
            entry = "DNS:" + name;
        else
            throw Failed("«" + name + "» er verken eit vertsnamn eller ei IP-adresse");
        value += (value.empty() ? "" : ",") + entry;
    }
    return value;
}

std::vector<std::string> DefaultNames() {
    std::vector<std::string> names;
    char host[256] = {};
    // Passing one byte less than the buffer keeps the zeroed buffer terminated even if the host
    // name is cut short.
    if (::gethostname(host, sizeof host - 1) == 0 && IsHostName(host)) names.push_back(host);
    for (const std::string& address : OwnNetworkAddresses()) names.push_back(address);
    // The host name comes first when usable, so it becomes the server's common name. Duplicates
    // are kept.
    names.push_back("localhost");
    names.push_back("127.0.0.1");
    return names;
}

struct Authority {
    Certificate cert;
    PrivateKey key;
};

// The CA in a certificate file's text whose key is in keyText; empty when there is none.
std::optional<Authority> FindAuthority(const std::string& certificateText,
                                       const std::string& keyText) {
    // Without a readable key, no certificates are examined.
    PrivateKey key = ReadKey(keyText);
    if (!key) return std::nullopt;
    for (Certificate& cert : ReadCertificates(certificateText)) {
        // The server certificate in the same file fails X509_check_ca, so only a CA whose key
        // matches is returned.
        if (X509_check_ca(cert.get()) > 0 && X509_check_private_key(cert.get(), key.get()) == 1)
            return Authority{std::move(cert), std::move(key)};
        // Clears the queue after a failed check, so that failure's errors do not reach the next
        // certificate's check.
        ERR_clear_error();
    }
    return std::nullopt;
}

}  // namespace

// For "/etc/tavle/tls.pem" the result is "/etc/tavle/tls-ca-key.pem".
std::string CaKeyFileFor(const std::string& certificateFile) {
    std::filesystem::path path(certificateFile);
    const std::string stem = path.stem().string();
    return (path.parent_path() / (stem + "-ca-key.pem")).string();
}

MadeCertificates MakeCertificates(const std::string& certificateFile,
                                  std::vector<std::string> names, bool force) {
    MadeCertificates made;
    made.certificateFile = certificateFile;
    made.caKeyFile = CaKeyFileFor(certificateFile);
    if (names.empty()) names = DefaultNames();
    // Bad names throw here, before any file is read or touched.
    const std::string altNames = AltNames(names);
    made.names = names;

    const bool certificateThere = Exists(certificateFile);
    if (certificateThere && !force)
        throw Failed("TLS-fila " + certificateFile +
                     " finst alt og blir ikkje skriven over (--force lagar nye sertifikat og "
                     "tek vare på den gamle fila)");
    // With --force the old CA signs on when its key is there: the phones keep their
    // certificates.
    std::optional<Authority> authority;
    std::string oldText, keyText;
    // A zero error_code is false, so the old CA is looked for only when both files were read. Any
    // read failure leads to a fresh CA.
    if (certificateThere && !ReadWholeFile(certificateFile, oldText) &&
        !ReadWholeFile(made.caKeyFile, keyText))
        authority = FindAuthority(oldText, keyText);
    const bool keyThere = Exists(made.caKeyFile);
    // An existing key file that does not pair with a CA in the certificate file is left alone
    // unless force is set.
    if (!authority && keyThere && !force)
        throw Failed("CA-nøkkelfila " + made.caKeyFile +
                     " finst alt og blir ikkje skriven over (--force tek vare på den gamle)");
    made.newAuthority = !authority;
    if (!authority) {
        Authority fresh;
        fresh.key = NewKey();
        fresh.cert = MakeCertificate(fresh.key.get(), "tavlesrv CA", nullptr, nullptr,
                                     Role::Authority, {});
        authority = std::move(fresh);
    }
    PrivateKey serverKey = NewKey();
    // The first name becomes the common name, cut to 64 characters.
    Certificate server = MakeCertificate(serverKey.get(), names.front(), authority->cert.get(),
                                         authority->key.get(), Role::Server, altNames);
    // The file holds, in order: the server certificate, its key, and the CA certificate.
    const std::string text =
        Pem(server.get()) + Pem(serverKey.get()) + Pem(authority->cert.get());

    // Everything is made; only now is anything on disk moved or written.
    if (certificateThere) made.keptOldFile = KeepAside(certificateFile);
    // A reused CA's key file is neither moved nor rewritten. Only a new CA replaces it.
    if (made.newAuthority) {
        if (keyThere) KeepAside(made.caKeyFile);
        WriteSecret(made.caKeyFile, Pem(authority->key.get()));
    }
    WriteSecret(certificateFile, text);
    return made;
}

ClientCertificate MakeClientCertificate(const std::string& certificateFile,
                                        const std::string& name, const std::string& folder,
                                        bool force) {
    const std::string caKeyFile = CaKeyFileFor(certificateFile);
    std::string certificateText, keyText;
    if (const std::error_code error = ReadWholeFile(certificateFile, certificateText))
        throw Failed("TLS-fila " + certificateFile + " kan ikkje lesast: " + error.message() +
                     " (lag ho med --make-certificates)");
    if (const std::error_code error = ReadWholeFile(caKeyFile, keyText))
        throw Failed("CA-nøkkelfila " + caKeyFile + " kan ikkje lesast: " + error.message() +
                     " (lag ho med --make-certificates)");
    std::optional<Authority> authority = FindAuthority(certificateText, keyText);
    if (!authority)
        throw Failed("Nøkkelen i " + caKeyFile + " høyrer ikkje til noko CA-sertifikat i " +
                     certificateFile);
    const std::string fileName = SafeFileName(name);
    // A name that SafeFileName turns into underscores only, or into nothing, is refused.
    if (fileName.empty() || fileName.find_first_not_of('_') == std::string::npos)
        throw Failed("Ugyldig namn på eininga: «" + name + "»");

    ClientCertificate made;
    made.file = (std::filesystem::path(folder) / (fileName + ".p12")).string();
    // When force is set, the old bundle is renamed aside further down, once the new one has been
    // built.
    if (Exists(made.file) && !force)
        throw Failed("Fila " + made.file +
                     " finst alt og blir ikkje skriven over (--force tek vare på den gamle)");

    PrivateKey key = NewKey();
    Certificate cert = MakeCertificate(key.get(), name, authority->cert.get(),
                                       authority->key.get(), Role::Client, {});
    // Letters and digits that cannot be mistaken for each other when typed on a phone.
    constexpr std::string_view kAlphabet = "abcdefghijkmnpqrstuvwxyz23456789";
    // Sixteen characters drawn from 32 give an 80-bit password.
    while (made.password.size() < 16) {
        unsigned char byte = 0;
        Check(RAND_bytes(&byte, 1) == 1, "lage eit passord");
        made.password += kAlphabet[byte % kAlphabet.size()];  // 256 is a multiple of 32
    }
    std::unique_ptr<STACK_OF(X509), CertStackFree> chain(sk_X509_new_null());
    // The CA certificate is added as the chain, so the bundle carries it alongside the client
    // certificate.
    Check(chain && sk_X509_push(chain.get(), authority->cert.get()) > 0, "lage kjeda");
    // Triple DES and a SHA-1 MAC: the algorithms every phone's importer reads (older
    // Android and iOS refuse the AES form OpenSSL 3 writes by default).
    std::unique_ptr<PKCS12, Pkcs12Free> p12(PKCS12_create(
        made.password.c_str(), name.c_str(), key.get(), cert.get(), chain.get(),
        NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_pbe_WithSHA1And3_Key_TripleDES_CBC,
        PKCS12_DEFAULT_ITER, -1, 0));
    Check(p12 != nullptr, "lage PKCS#12-fila");
    // Sets the MAC with SHA-1 under the same password and iteration count.
    Check(PKCS12_set_mac(p12.get(), made.password.c_str(), -1, nullptr, 0, PKCS12_DEFAULT_ITER,
                         EVP_sha1()) == 1,
          "sikre PKCS#12-fila");
    Bio bio(BIO_new(BIO_s_mem()));
    // The bundle is DER-encoded into memory before any file is touched.
    Check(bio && i2d_PKCS12_bio(bio.get(), p12.get()) == 1, "skrive PKCS#12-fila");
    if (Exists(made.file)) KeepAside(made.file);
    WriteSecret(made.file, MemoryText(bio.get()));
    return made;
}

// Returns one entry per certificate, in file order. A certificate without a readable common name
// or end time keeps that field as it was default-constructed.
std::vector<CertificateExpiry> CertificateExpiries(const std::string& file) {
    std::string text;
    if (const std::error_code error = ReadWholeFile(file, text))
        throw Failed("TLS-fila " + file + " kan ikkje lesast: " + error.message());
    std::vector<CertificateExpiry> expiries;
    for (const Certificate& cert : ReadCertificates(text)) {
        CertificateExpiry expiry;
        char name[256] = {};
        if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert.get()), NID_commonName, name,
                                      sizeof name) > 0)
            expiry.subject = name;
        std::tm end{};
        if (ASN1_TIME_to_tm(X509_get0_notAfter(cert.get()), &end) == 1)
            expiry.notAfter = timegm(&end);
        expiries.push_back(std::move(expiry));
    }
    ERR_clear_error();
    return expiries;
}

}  // namespace tavlesrv
