#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tavlesrv::test {

// A CA of the test's own and a certificate it signed for 127.0.0.1 (and for a client), made
// with the openssl command line in folder.
inline void MakeCertificates(const std::string& folder) {
    const std::string script =
        "set -e; cd '" + folder + "'; "
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
        "-subj '/CN=Test CA' 2>/dev/null; "
        "for who in server client; do "
        "openssl req -newkey rsa:2048 -nodes -keyout $who.key -out $who.csr "
        "-subj \"/CN=$who\" 2>/dev/null; "
        "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > $who.ext; "
        "openssl x509 -req -in $who.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out $who.pem -days 2 -extfile $who.ext 2>/dev/null; done";
    if (std::system(script.c_str()) != 0) throw std::runtime_error("openssl failed");
}

}  // namespace tavlesrv::test
