#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace tavlesrv {

// The certificates HTTPS with client certificates needs, made without the openssl program:
// a private CA (its key in a file of its own beside the certificate file, never inside it),
// the server's certificate for its names and addresses, and one PKCS#12 file per phone or
// tablet. EC P-256 keys, SHA-256 signatures; the CA lasts 10 years, the others 2 (browsers
// refuse server certificates that last longer). Errors throw std::runtime_error with a text
// for the operator (Norwegian, naming the file).

// The CA key's file for a certificate file: "mycert.pem" gives "mycert-ca-key.pem".
std::string CaKeyFileFor(const std::string& certificateFile);

struct MadeCertificates {
    std::string certificateFile;
    std::string caKeyFile;
    std::string keptOldFile;  // where --force kept the old certificate file; empty: none
    bool newAuthority = true;  // false: the CA of the old file was kept (its key was there)
    std::vector<std::string> names;  // the server certificate's names and addresses
};

// Writes certificateFile (the server's certificate, its key, the CA's certificate: the form
// the listener reads) and, for a new CA, its key file (mode 0600, as is the certificate
// file). names: host names and IP addresses; empty: the machine's host name and its network
// addresses. An existing certificate file is never replaced unless force is given; then it
// is kept as "<file>.old-<stamp>", and its CA goes on signing when its key file is there (the
// phones' certificates stay good).
MadeCertificates MakeCertificates(const std::string& certificateFile,
                                  std::vector<std::string> names, bool force);

struct ClientCertificate {
    std::string file;      // NAME.p12
    std::string password;  // the PKCS#12 file's password, random
};

// Makes a client certificate for one device, signed by the CA of certificateFile (its key in
// CaKeyFileFor), and writes it with its key as "<folder>/<name>.p12" (mode 0600), a
// PKCS#12 file the phones' own importers read. Never replaces a file unless force is given.
ClientCertificate MakeClientCertificate(const std::string& certificateFile,
                                        const std::string& name, const std::string& folder,
                                        bool force);

// Each certificate of a PEM file: whom it names and when it ends.
struct CertificateExpiry {
    std::string subject;  // the common name
    std::time_t notAfter = 0;
};
std::vector<CertificateExpiry> CertificateExpiries(const std::string& file);

}  // namespace tavlesrv
