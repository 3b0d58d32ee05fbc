#include "mqtt/certificates.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace mqtt {

int readable_certificates(const std::string& pem) {
    BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!in) return 0;
    int n = 0;
    while (X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr)) {
        X509_free(cert);
        ++n;
    }
    // The end of the text is reported as an error too; none is kept.
    ERR_clear_error();
    BIO_free(in);
    return n;
}

}  // namespace mqtt
