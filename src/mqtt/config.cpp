// The bridge's settings: the broker's URL, the topic prefix, the login, the
// certificate authorities and the remote clear's code, each checked before
// the controller starts.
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

// The scheme of the URL picks one of these two when no port is given.
constexpr int Plain_port = 1883;
constexpr int Tls_port = 8883;
// A login file is a few short lines; anything larger is not one.
constexpr off_t Credentials_limit = 4096;

// The mask drops the file type and keeps the permission, set-id and sticky bits, so a regular file
// of mode 0100644 is shown as "0644". Four octal digits are the most it can yield, which fits the
// buffer.
std::string octal_mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// `port` is written only on success, so the caller's default survives a refusal. The limit of five
// digits comes before the arithmetic and keeps `value` at 99999 or less, so it cannot overflow;
// "65536" passes the loop and fails the range check.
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

// Checks length and characters only; whether the name resolves shows at connection time. A slash
// is not in the set, so a URL with a path after its host is refused here.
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
        bool ok =
            (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') || (ch >= '0' && ch <= '9') || ch == ':' || ch == '.';
        if (!ok) return false;
    }
    return host.find(':') != std::string::npos;
}

bool check_prefix(const std::string& prefix, std::string& error) {
    // The test for an empty prefix must stay first: front() and back() are undefined on an empty
    // string. MQTT forbids the wildcards + and # in a topic that is published to, and topics
    // starting with $ are set aside for the broker.
    bool bad = prefix.empty() || prefix.front() == '/' || prefix.back() == '/' || prefix.front() == '$' ||
               prefix.find_first_of("+#") != std::string::npos || prefix.find("//") != std::string::npos;
    // The bytes are taken as unsigned because, where char is signed, the bytes of a UTF-8 letter
    // would be negative and count as control characters.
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
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the check for a regular
    // file can only come after it.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (1 << 20);
    if (!ok) error = "not a regular file of a megabyte at most";
    char buf[4096];
    // Starts at 0 because the loop reads nothing when the checks above have failed. The text is
    // appended, so the caller passes in an empty string.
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

// Shared with Bridge::start, so a file without the PEM marker and one whose certificates do not
// parse give the same message.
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
        error =
            "HOUSECTL_MQTT holds a login: take it out of the URL and put the user and password in the file "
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

namespace {

// A small file holding a secret, read whole. `what` names it in an error
// ("HOUSECTL_MQTT_CREDENTIALS login"), `holds` the remedy of a file that
// cannot be used ("name a file holding ..."), `too_large` the refusal of
// one far larger than what it holds. It must be a regular file of root or
// of `owner` (the user housectl runs as), and neither its group nor others
// may read it.
bool read_secret_file(const std::string& path, uid_t owner, const std::string& what, const std::string& holds,
                      const std::string& too_large, std::string& text, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = what + " cannot be read (" + std::strerror(errno) + "): " + holds;
        return false;
    }
    // The checks are made on the file that was opened, not on its name.
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        error = what + " is not a regular file: " + holds;
        ok = false;
    } else if (ok && st.st_uid != 0 && st.st_uid != owner) {
        // Whoever owns it may change it: the broker's login, or the code
        // that silences the alarm.
        error = what + " belongs to another user (uid " + std::to_string(st.st_uid) + "): chown it to root or to " +
                "the user housectl runs as";
        ok = false;
    } else if (ok && (st.st_mode & (S_IRGRP | S_IROTH))) {
        error = what + " can be read by others (mode " + octal_mode(st.st_mode) + "): chmod 600 " + shown(path);
        ok = false;
    } else if (ok && st.st_size > Credentials_limit) {
        error = what + too_large;
        ok = false;
    }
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
    return ok;
}

// The text up to the end of the line at `pos` (a CR before the line feed
// left out); `pos` moves past it.
std::string take_line(const std::string& text, size_t& pos) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The remote clear's code: on the first line of its file, alone.
bool read_remote_clear(const std::string& path, uid_t owner, Config& config, std::string& error,
                       const std::string& setting) {
    const std::string what = setting + " " + shown(path);
    std::string text;
    if (!read_secret_file(path, owner, what, "name a file holding the remote clear's code",
                          " is too large to hold a code: it holds the code alone, on one line", text, error))
        return false;
    const std::string remedy = ": put a code of " + std::to_string(Remote_code_shortest) + " to " +
                               std::to_string(Remote_code_longest) + " characters alone on its first line";
    size_t pos = 0;
    std::string code = take_line(text, pos);
    std::string problem;
    if (code.empty()) {
        error = what + " holds no code" + remedy;
        return false;
    }
    if (!check_remote_code(code, problem)) {
        error = what + " holds a code that " + problem + remedy;
        return false;
    }
    if (text.find_first_not_of("\r\n", pos) != std::string::npos) {
        error = what + " holds more than a code" + remedy;
        return false;
    }
    config.remote_clear_code = code;
    return true;
}

}  // namespace

bool check_remote_code(const std::string& code, std::string& problem) {
    // Its characters, told apart as UTF-8 (what the hub's JSON carries);
    // 0 when it is not UTF-8.
    size_t characters = 0;
    bool control = false;
    for (size_t i = 0; i < code.size(); ++characters) {
        auto ch = static_cast<unsigned char>(code[i]);
        control |= ch < 0x20 || ch == 0x7F;
        size_t more = ch < 0x80                 ? 0
                      : ch >= 0xC2 && ch < 0xE0 ? 1
                      : ch >= 0xE0 && ch < 0xF0 ? 2
                      : ch >= 0xF0 && ch < 0xF5 ? 3
                                                : 4;
        bool whole = more < 4 && more < code.size() - i;
        for (size_t k = 1; whole && k <= more; ++k) whole = (static_cast<unsigned char>(code[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            characters = 0;
            break;
        }
        i += more + 1;
    }
    if (!code.empty() && characters == 0) problem = "is not UTF-8 text";
    else if (characters < Remote_code_shortest)
        problem = "is shorter than " + std::to_string(Remote_code_shortest) + " characters";
    else if (code.size() > Remote_code_longest)
        problem = "is longer than " + std::to_string(Remote_code_longest) + " bytes";
    else if (control) problem = "has a control character in it";
    else if (code.front() == ' ' || code.back() == ' ') problem = "begins or ends with a blank";
    else return true;
    return false;
}

bool read_credentials(const std::string& path, Config& config, std::string& error, const std::string& setting,
                      uid_t owner) {
    const std::string what = setting + " " + shown(path);
    std::string text;
    if (!read_secret_file(path, owner, what, "name a file holding the user and the password",
                          " is too large to be a login: it holds the user on its first line and the password on the "
                          "second",
                          text, error))
        return false;
    size_t pos = 0;
    std::string user = take_line(text, pos);
    std::string password = take_line(text, pos);
    if (user.empty() || user.find('\0') != std::string::npos || password.find('\0') != std::string::npos) {
        error = what + " holds no user: put the user on its first line and the password on the second";
        return false;
    }
    config.user = user;
    config.password = password;
    return true;
}

bool read_config(const Environment& env, std::optional<Config>& config, std::string& error, uid_t owner) {
    config.reset();
    const char* url = env("HOUSECTL_MQTT");
    if (!url || !*url) return true;

    Config c;
    if (!parse_url(url, c, error)) return false;

    if (const char* prefix = env("HOUSECTL_MQTT_TOPIC"); prefix && *prefix) c.prefix = prefix;
    if (!check_prefix(c.prefix, error)) return false;

    // Without a file named, the service manager's credential of that name
    // (LoadCredential=NAME:...), when the service has one.
    const char* dir = env("CREDENTIALS_DIRECTORY");
    auto credential = [dir](const char* name, std::string& path) {
        path = dir && *dir ? std::string(dir) + "/" + name : "";
        struct stat st {};
        return !path.empty() && ::lstat(path.c_str(), &st) == 0;
    };
    std::string path;
    if (const char* file = env("HOUSECTL_MQTT_CREDENTIALS"); file && *file) {
        if (!read_credentials(file, c, error, "HOUSECTL_MQTT_CREDENTIALS", owner)) return false;
    } else if (credential(Login_credential, path) &&
               !read_credentials(path, c, error, std::string("the credential ") + Login_credential, owner)) {
        return false;
    }
    if (const char* file = env("HOUSECTL_MQTT_REMOTE_CLEAR"); file && *file) {
        if (!read_remote_clear(file, owner, c, error, "HOUSECTL_MQTT_REMOTE_CLEAR")) return false;
    } else if (credential(Remote_clear_credential, path) &&
               !read_remote_clear(path, owner, c, error, std::string("the credential ") + Remote_clear_credential)) {
        return false;
    }

    if (const char* ca = env("HOUSECTL_MQTT_CA"); ca && *ca) {
        if (!c.tls) {
            error =
                "HOUSECTL_MQTT_CA is set but HOUSECTL_MQTT is not an mqtts:// URL: use mqtts:// for TLS or unset "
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
