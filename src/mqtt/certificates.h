#pragma once
// Certificate files checked before the client library sees them, so that
// a file it cannot use is refused with a message naming it.
#include <string>

namespace mqtt {

// How many certificates in PEM form `pem` holds that parse whole.
int readable_certificates(const std::string& pem);

}  // namespace mqtt
