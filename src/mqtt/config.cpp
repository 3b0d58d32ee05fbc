// The bridge's settings: the broker's URL, the topic prefix, the login and
// the certificate authorities, each checked before the controller starts.
#include "mqtt/config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/command_line.h"

namespace mqtt {
namespace {

using cli::shown;

constexpr int Plain_port = 1883;
constexpr int Tls_port = 8883;
// A login file is a few short lines; anything larger is not one.
constexpr off_t Credentials_limit = 4096;

std::string octal_mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

bool parse_port(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

bool valid_host(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (char ch : host) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                  ch == '.' || ch == '_';
        if (!ok) return false;
    }
    return true;
}

bool valid_ipv6(const std::string& host) {
    if (host.empty()) return false;
    for (char ch : host) {
        bool ok = (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') || (ch >= '0' && ch <= '9') || ch == ':' ||
                  ch == '.';
        if (!ok) return false;
    }
    return host.find(':') != std::string::npos;
}

bool check_prefix(const std::string& prefix, std::string& error) {
    bool bad = prefix.empty() || prefix.front() == '/' || prefix.back() == '/' || prefix.front() == '$' ||
               prefix.find_first_of("+#") != std::string::npos || prefix.find("//") != std::string::npos;
    for (unsigned char ch : prefix)
        if (ch < 0x20 || ch == 0x7F) bad = true;
    if (bad)
        error = "HOUSECTL_MQTT_TOPIC \"" + shown(prefix) +
                "\" is no topic prefix: use levels joined by / (such as home/housectl), without + or #, "
                "and no / or $ at its start";
    return !bad;
}

// The whole of a file of at most a megabyte; `error` the reason otherwise.
bool read_small_file(const char* path, std::string& text, std::string& error) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (1 << 20);
    if (!ok) error = "not a regular file of a megabyte at most";
    char buf[4096];
    ssize_t n = 0;
    while (ok && (n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    if (ok && n < 0) {
        error = std::strerror(errno);
        ok = false;
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::string ca_unreadable(const std::string& path) {
    return "HOUSECTL_MQTT_CA " + shown(path) +
           " holds no certificate that can be read: name the certificate file (PEM) of the broker's certificate "
           "authority";
}

bool parse_url(const std::string& url, Config& config, std::string& error) {
    const std::string usage = ": set it to mqtt://host[:port] or mqtts://host[:port]";
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        config.tls = false;
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        config.tls = true;
        rest = url.substr(8);
    } else {
        error = "HOUSECTL_MQTT \"" + shown(url) + "\" is no broker URL" + usage;
        return false;
    }
    // A login in the URL would sit in the environment, where others may
    // read it: it is refused, and the URL is not repeated.
    if (rest.find('@') != std::string::npos) {
        error = "HOUSECTL_MQTT holds a login: take it out of the URL and put the user and password in the file "
                "named by HOUSECTL_MQTT_CREDENTIALS";
        return false;
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    // A path would be taken for part of the host or the port.
    if (size_t slash = rest.find('/'); slash != std::string::npos) {
        error = "HOUSECTL_MQTT \"" + shown(url) + "\" has a path (" + shown(rest.substr(slash)) +
                "), which a broker URL does not take" + usage;
        return false;
    }

    std::string host, port_text;
    bool has_port = false;
    if (!rest.empty() && rest.front() == '[') {
        size_t close = rest.find(']');
        if (close == std::string::npos) {
            error = "HOUSECTL_MQTT \"" + shown(url) + "\" has an unclosed [ in its host" + usage;
            return false;
        }
        host = rest.substr(1, close - 1);
        std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') host.clear();
            has_port = true;
            port_text = after.substr(1);
        }
        if (!valid_ipv6(host)) host.clear();
    } else {
        size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            has_port = true;
            port_text = rest.substr(colon + 1);
        }
        if (!valid_host(host)) host.clear();
    }
    if (host.empty()) {
        error = "HOUSECTL_MQTT \"" + shown(url) + "\" names no broker host" + usage;
        return false;
    }
    config.host = host;
    config.port = config.tls ? Tls_port : Plain_port;
    if (has_port && !parse_port(port_text, config.port)) {
        error = "HOUSECTL_MQTT \"" + shown(url) + "\" has no port number 1..65535 after the host" + usage;
        return false;
    }
    return true;
}

bool read_credentials(const std::string& path, Config& config, std::string& error, const std::string& setting) {
    const std::string what = setting + " " + shown(path);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = what + " cannot be read (" + std::strerror(errno) + "): name a file holding the user and the password";
        return false;
    }
    // The checks are made on the file that was opened, not on its name.
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        error = what + " is not a regular file: name a file holding the user and the password";
        ok = false;
    } else if (ok && (st.st_mode & (S_IRGRP | S_IROTH))) {
        error = what + " can be read by others (mode " + octal_mode(st.st_mode) + "): chmod 600 " + shown(path);
        ok = false;
    } else if (ok && st.st_size > Credentials_limit) {
        error = what + " is too large to be a login: it holds the user on its first line and the password on the second";
        ok = false;
    }
    std::string text;
    if (ok) {
        char buf[512];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() <= static_cast<size_t>(Credentials_limit))
            text.append(buf, static_cast<size_t>(n));
        if (n < 0) {
            error = what + " cannot be read (" + std::strerror(errno) + ")";
            ok = false;
        }
    }
    ::close(fd);
    if (!ok) return false;

    auto take_line = [&text](size_t& pos) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    };
    size_t pos = 0;
    std::string user = take_line(pos);
    std::string password = take_line(pos);
    if (user.empty() || user.find('\0') != std::string::npos || password.find('\0') != std::string::npos) {
        error = what + " holds no user: put the user on its first line and the password on the second";
        return false;
    }
    config.user = user;
    config.password = password;
    return true;
}

bool read_config(const Environment& env, std::optional<Config>& config, std::string& error) {
    config.reset();
    const char* url = env("HOUSECTL_MQTT");
    if (!url || !*url) return true;

    Config c;
    if (!parse_url(url, c, error)) return false;

    if (const char* prefix = env("HOUSECTL_MQTT_TOPIC"); prefix && *prefix) c.prefix = prefix;
    if (!check_prefix(c.prefix, error)) return false;

    if (const char* path = env("HOUSECTL_MQTT_CREDENTIALS"); path && *path) {
        if (!read_credentials(path, c, error)) return false;
    } else if (const char* dir = env("CREDENTIALS_DIRECTORY"); dir && *dir) {
        // The service manager's credential "mqtt" (LoadCredential=mqtt:...),
        // when the service has one.
        std::string path = std::string(dir) + "/mqtt";
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && !read_credentials(path, c, error, "the credential mqtt")) return false;
    }

    if (const char* ca = env("HOUSECTL_MQTT_CA"); ca && *ca) {
        if (!c.tls) {
            error = "HOUSECTL_MQTT_CA is set but HOUSECTL_MQTT is not an mqtts:// URL: use mqtts:// for TLS or unset "
                    "HOUSECTL_MQTT_CA";
            return false;
        }
        std::string pem;
        if (!read_small_file(ca, pem, error)) {
            error = "HOUSECTL_MQTT_CA " + shown(ca) + " cannot be read (" + error +
                    "): name the certificate file (PEM) of the broker's certificate authority";
            return false;
        }
        if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
            error = ca_unreadable(ca);
            return false;
        }
        c.ca_file = ca;
        // Parsed whole by the bridge, which alone links the TLS libraries.
        c.ca_pem = pem;
    }

    if (const char* d = env("HOUSECTL_MQTT_DISCOVERY"); d && *d) {
        std::string v = d;
        if (v != "0" && v != "1") {
            error = "HOUSECTL_MQTT_DISCOVERY is \"" + shown(v) + "\": set it to 1 (publish discovery documents) or 0";
            return false;
        }
        c.discovery = v == "1";
    }
    config = std::move(c);
    return true;
}

}  // namespace mqtt
