// The bridge's settings from the environment: what is accepted, what is
// refused with one line naming the variable, and that no password is ever
// repeated in a refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "mqtt/bridge.h"
#include "mqtt/config.h"
#include "platform/posix/posix.h"
#include "support/workdir.h"

namespace {

using Vars = std::map<std::string, std::string>;

bool read(const Vars& vars, std::optional<mqtt::Config>& config, std::string& error) {
    return mqtt::read_config(
        [&vars](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        },
        config, error);
}

// A self-signed certificate authority, whole.
const char Ca_certificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBezCCASGgAwIBAgIUekNrjd5mYLEwEgET8MEdjGUDFV0wCgYIKoZIzj0EAwIw\n"
    "EjEQMA4GA1UEAwwHdGVzdC1jYTAgFw0yNjEyMjYwODQ4MzBaGA8yMTI2MTIwMjA4\n"
    "NDgzMFowEjEQMA4GA1UEAwwHdGVzdC1jYTBZMBMGByqGSM49AgEGCCqGSM49AwEH\n"
    "A0IABPe3Y6PQmdHlJkql8LaHkUoyuzfJBDLE8TuCvlCyO1rykSb/5VK6XPsgIDB6\n"
    "IYp4f1YA6lQ2s0eHXHkQgmi43YCjUzBRMB0GA1UdDgQWBBRyLLRR4Wn/xIOKpzmE\n"
    "M8FaI61e0TAfBgNVHSMEGDAWgBRyLLRR4Wn/xIOKpzmEM8FaI61e0TAPBgNVHRMB\n"
    "Af8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUCIF+eEUW6A9Dgv8CBOu7XM9d9qito\n"
    "+9Gqo95CCOpfD3eWAiEAimdEPkcQAWMmBzeP7C/praD5dPCQCq5iis54VjiLa0g=\n"
    "-----END CERTIFICATE-----\n";

void write_file(const std::string& name, const std::string& text, mode_t mode) {
    std::ofstream(name) << text;
    ASSERT_EQ(::chmod(name.c_str(), mode), 0);
}

}  // namespace

TEST(MqttConfig, UrlsAcceptedWithTheirHostPortAndTls) {
    struct Case {
        const char* url;
        bool tls;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"mqtt://broker.lan", false, "broker.lan", 1883},  {"mqtts://broker.lan", true, "broker.lan", 8883},
        {"mqtt://10.0.0.5:1884", false, "10.0.0.5", 1884}, {"mqtts://broker:65535/", true, "broker", 65535},
        {"mqtt://[::1]:2000", false, "::1", 2000},         {"mqtt://[fe80::1]", false, "fe80::1", 1883},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        std::optional<mqtt::Config> c;
        std::string error;
        ASSERT_TRUE(read({{"HOUSECTL_MQTT", k.url}}, c, error)) << error;
        ASSERT_TRUE(c);
        EXPECT_EQ(c->tls, k.tls);
        EXPECT_EQ(c->host, k.host);
        EXPECT_EQ(c->port, k.port);
        EXPECT_EQ(c->prefix, "housectl");
        EXPECT_TRUE(c->user.empty());
        EXPECT_FALSE(c->discovery);
    }
}

TEST(MqttConfig, UnsetOrEmptyMeansNoBridge) {
    for (const Vars& vars : {Vars{}, Vars{{"HOUSECTL_MQTT", ""}}, Vars{{"HOUSECTL_MQTT_TOPIC", "x"}}}) {
        std::optional<mqtt::Config> c;
        std::string error;
        EXPECT_TRUE(read(vars, c, error));
        EXPECT_FALSE(c);
    }
}

TEST(MqttConfig, BadSettingsAreRefusedNamingTheVariable) {
    struct Case {
        Vars vars;
        const char* names;
    };
    const Case cases[] = {
        {{{"HOUSECTL_MQTT", "http://broker"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "broker:1883"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://:1883"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://broker:0"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://broker:65536"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://broker:12x"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://broker:"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://broker/path"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://[::1"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://bro ker"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt:/\n\x1b[2J"}}, "HOUSECTL_MQTT \"mqtt:/\\x0A\\x1B[2J\""},
        {{{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_TOPIC", "home/#"}}, "HOUSECTL_MQTT_TOPIC"},
        {{{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_TOPIC", "home/+/x"}}, "HOUSECTL_MQTT_TOPIC"},
        {{{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_TOPIC", "/home"}}, "HOUSECTL_MQTT_TOPIC"},
        {{{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_TOPIC", "home/"}}, "HOUSECTL_MQTT_TOPIC"},
        {{{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_TOPIC", "$SYS"}}, "HOUSECTL_MQTT_TOPIC"},
        {{{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_DISCOVERY", "yes"}}, "HOUSECTL_MQTT_DISCOVERY"},
        {{{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_CA", "/etc/hostname"}}, "HOUSECTL_MQTT_CA"},
        {{{"HOUSECTL_MQTT", "mqtts://b"}, {"HOUSECTL_MQTT_CA", "/nonexistent/ca.pem"}}, "HOUSECTL_MQTT_CA"},
        {{{"HOUSECTL_MQTT", "mqtts://b"}, {"HOUSECTL_MQTT_CA", "/etc/hostname"}}, "HOUSECTL_MQTT_CA"},
        {{{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_CREDENTIALS", "/nonexistent/login"}},
         "HOUSECTL_MQTT_CREDENTIALS"},
        {{{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_CREDENTIALS", "/tmp"}}, "HOUSECTL_MQTT_CREDENTIALS"},
    };
    for (const Case& k : cases) {
        std::string shown;
        for (const auto& [name, value] : k.vars) shown += name + "=" + value + " ";
        SCOPED_TRACE(shown);
        std::optional<mqtt::Config> c;
        std::string error;
        EXPECT_FALSE(read(k.vars, c, error));
        EXPECT_NE(error.find(k.names), std::string::npos) << error;
        // One line, and nothing a terminal would act on.
        for (unsigned char ch : error) EXPECT_GE(ch, 0x20) << error;
    }
}

TEST(MqttConfig, ABadUrlIsRefusedNamingItsFault) {
    const struct Case {
        const char* url;
        const char* fault;
    } cases[] = {
        {"mqtt://127.0.0.1:18931/x", "has a path (/x)"}, {"mqtt://broker/path", "has a path (/path)"},
        {"mqtts://[::1]:8883/a/b", "has a path (/a/b)"}, {"mqtt://broker:12x", "has no port number"},
        {"mqtt://:1883", "names no broker host"},
    };
    for (const Case& k : cases) {
        std::optional<mqtt::Config> c;
        std::string error;
        EXPECT_FALSE(read({{"HOUSECTL_MQTT", k.url}}, c, error)) << k.url;
        EXPECT_NE(error.find(k.fault), std::string::npos) << error;
    }
}

TEST(MqttConfig, LoginInTheUrlIsRefusedWithoutRepeatingIt) {
    std::optional<mqtt::Config> c;
    std::string error;
    EXPECT_FALSE(read({{"HOUSECTL_MQTT", "mqtt://house:hunter2@broker"}}, c, error));
    EXPECT_NE(error.find("HOUSECTL_MQTT_CREDENTIALS"), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
}

TEST(MqttConfig, CredentialsFileReadOnlyWhenNoOtherCanReadIt) {
    WorkDir dir;
    struct Case {
        const char* text;
        mode_t mode;
        bool accepted;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"house\nhunter2\n", 0600, true, "house", "hunter2"},
        {"house\r\nhunter2\r\n", 0400, true, "house", "hunter2"},
        {"house\npass word:with#signs", 0600, true, "house", "pass word:with#signs"},
        {"house\n", 0600, true, "house", ""},
        {"house\nhunter2\n", 0640, false, "", ""},
        {"house\nhunter2\n", 0604, false, "", ""},
        {"house\nhunter2\n", 0644, false, "", ""},
        {"\nhunter2\n", 0600, false, "", ""},
        {"", 0600, false, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " mode " + std::to_string(k.mode));
        write_file("login", k.text, k.mode);
        std::optional<mqtt::Config> c;
        std::string error;
        bool ok = read({{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_CREDENTIALS", "login"}}, c, error);
        EXPECT_EQ(ok, k.accepted) << error;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
        if (k.accepted) {
            ASSERT_TRUE(c);
            EXPECT_EQ(c->user, k.user);
            EXPECT_EQ(c->password, k.password);
        } else {
            EXPECT_NE(error.find("HOUSECTL_MQTT_CREDENTIALS login"), std::string::npos) << error;
        }
        ::unlink("login");
    }
}

TEST(MqttConfig, CaFileWhoseCertificateDoesNotParseIsRefusedNamingIt) {
    WorkDir dir;
    std::string whole = Ca_certificate;
    // The markers are there, the body is not a certificate.
    write_file("fake.pem", "-----BEGIN CERTIFICATE-----\nMIIBfakefakefake\n-----END CERTIFICATE-----\n", 0644);
    // Cut short in the middle of its body.
    write_file("cut.pem", whole.substr(0, whole.size() / 2) + "\n-----END CERTIFICATE-----\n", 0644);
    // The settings take the file as read; the bridge, which parses it,
    // refuses to start on it.
    std::unique_ptr<Files> files = posix::make_files();
    for (const char* name : {"fake.pem", "cut.pem"}) {
        SCOPED_TRACE(name);
        std::optional<mqtt::Config> c;
        std::string error;
        ASSERT_TRUE(read({{"HOUSECTL_MQTT", "mqtts://broker"}, {"HOUSECTL_MQTT_CA", name}}, c, error)) << error;
        ASSERT_TRUE(c);
        EXPECT_EQ(mqtt::Bridge::start(*c, error, *files), nullptr);
        EXPECT_EQ(error, std::string("HOUSECTL_MQTT_CA ") + name +
                             " holds no certificate that can be read: name the certificate file (PEM) of the "
                             "broker's certificate authority");
    }
}

TEST(MqttConfig, LoginFromTheServiceManagersCredentialUnlessAFileIsNamed) {
    WorkDir dir;
    ASSERT_EQ(::mkdir("creds", 0700), 0);
    write_file("creds/mqtt", "house\nfrom-the-credential\n", 0400);
    write_file("login", "other\nfrom-the-file\n", 0600);
    std::optional<mqtt::Config> c;
    std::string error;
    ASSERT_TRUE(read({{"HOUSECTL_MQTT", "mqtt://b"}, {"CREDENTIALS_DIRECTORY", "creds"}}, c, error)) << error;
    EXPECT_EQ(c->user, "house");
    EXPECT_EQ(c->password, "from-the-credential");
    ASSERT_TRUE(read(
        {{"HOUSECTL_MQTT", "mqtt://b"}, {"CREDENTIALS_DIRECTORY", "creds"}, {"HOUSECTL_MQTT_CREDENTIALS", "login"}}, c,
        error))
        << error;
    EXPECT_EQ(c->user, "other");
    // A credentials directory without the credential: no login.
    ASSERT_EQ(::mkdir("none", 0700), 0);
    ASSERT_TRUE(read({{"HOUSECTL_MQTT", "mqtt://b"}, {"CREDENTIALS_DIRECTORY", "none"}}, c, error)) << error;
    EXPECT_TRUE(c->user.empty());
    // One that others can read is refused like a credentials file, naming it.
    ASSERT_EQ(::chmod("creds/mqtt", 0644), 0);
    EXPECT_FALSE(read({{"HOUSECTL_MQTT", "mqtt://b"}, {"CREDENTIALS_DIRECTORY", "creds"}}, c, error));
    EXPECT_NE(error.find("the credential mqtt creds/mqtt can be read by others"), std::string::npos) << error;
    EXPECT_EQ(error.find("from-the-credential"), std::string::npos) << error;
}

TEST(MqttConfig, PrefixCaAndDiscoveryTaken) {
    WorkDir dir;
    write_file("ca.pem", Ca_certificate, 0644);
    std::optional<mqtt::Config> c;
    std::string error;
    ASSERT_TRUE(read({{"HOUSECTL_MQTT", "mqtts://broker"},
                      {"HOUSECTL_MQTT_TOPIC", "home/cellar/housectl"},
                      {"HOUSECTL_MQTT_CA", "ca.pem"},
                      {"HOUSECTL_MQTT_DISCOVERY", "1"}},
                     c, error))
        << error;
    ASSERT_TRUE(c);
    EXPECT_EQ(c->prefix, "home/cellar/housectl");
    EXPECT_EQ(c->ca_file, "ca.pem");
    EXPECT_TRUE(c->discovery);
}

// The remote clear's code file is checked as the login's is (and the same
// for both: whose it is, who can read it); a file that cannot be used
// refuses the start, naming it and never the code.
TEST(MqttConfig, RemoteClearCodeFileCheckedAsTheLoginIs) {
    WorkDir dir;
    struct Case {
        const char* what;
        std::string text;
        mode_t mode;
        const char* code;  // nullptr: refused
        const char* said;
    };
    const Case cases[] = {
        {"digits", "24680\n", 0600, "24680", ""},
        {"a phrase, CR LF", "open sesame\r\n", 0400, "open sesame", ""},
        {"no line end", "24680", 0600, "24680", ""},
        {"group may read", "24680\n", 0640, nullptr, "can be read by others (mode 0640)"},
        {"others may read", "24680\n", 0604, nullptr, "can be read by others"},
        {"empty", "", 0600, nullptr, "holds no code"},
        {"too short", "246\n", 0600, nullptr, "shorter than 4 characters"},
        {"too long", std::string(65, '7') + "\n", 0600, nullptr, "longer than 64 bytes"},
        {"a second line", "24680\nmore\n", 0600, nullptr, "holds more than a code"},
        {"a blank at its end", "24680 \n", 0600, nullptr, "begins or ends with a blank"},
        {"a control character", "246\t80\n", 0600, nullptr, "has a control character"},
        {"not UTF-8", "2468\xff\n", 0600, nullptr, "is not UTF-8 text"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write_file("code", k.text, k.mode);
        std::optional<mqtt::Config> c;
        std::string error;
        bool ok = read({{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_REMOTE_CLEAR", "code"}}, c, error);
        ASSERT_EQ(ok, k.code != nullptr) << error;
        if (ok) {
            EXPECT_EQ(c->remote_clear_code, k.code);
        } else {
            EXPECT_EQ(error.rfind("HOUSECTL_MQTT_REMOTE_CLEAR code ", 0), 0u) << error;
            EXPECT_NE(error.find(k.said), std::string::npos) << error;
            EXPECT_EQ(error.find("2468"), std::string::npos) << error;
        }
        ::unlink("code");
    }
    std::optional<mqtt::Config> c;
    std::string error;
    // Not a file, or missing.
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    EXPECT_FALSE(read({{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_REMOTE_CLEAR", "folder"}}, c, error));
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(read({{"HOUSECTL_MQTT", "mqtt://b"}, {"HOUSECTL_MQTT_REMOTE_CLEAR", "missing"}}, c, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    // Without the setting the remote clear is off.
    ASSERT_TRUE(read({{"HOUSECTL_MQTT", "mqtt://b"}}, c, error)) << error;
    EXPECT_TRUE(c->remote_clear_code.empty());
    // A file of another user than the one housectl runs as (or root): the
    // code and the login alike.
    write_file("code", "24680\n", 0600);
    write_file("login", "house\nhunter2\n", 0600);
    for (const char* setting : {"HOUSECTL_MQTT_REMOTE_CLEAR", "HOUSECTL_MQTT_CREDENTIALS"}) {
        SCOPED_TRACE(setting);
        const std::string file = setting == std::string("HOUSECTL_MQTT_CREDENTIALS") ? "login" : "code";
        Vars vars{{"HOUSECTL_MQTT", "mqtt://b"}, {setting, file}};
        auto env = [&vars](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
        uid_t mine = ::geteuid();
        EXPECT_TRUE(mqtt::read_config(env, c, error, mine)) << error;
        // Root's file is good for any user; as root, the file is given away.
        uid_t other = mine + 1;
        if (mine == 0) {
            other = 12345;
            ASSERT_EQ(::chown(file.c_str(), other, 0), 0);
        }
        EXPECT_FALSE(mqtt::read_config(env, c, error, mine == 0 ? 0 : other));
        EXPECT_NE(error.find("belongs to another user (uid "), std::string::npos) << error;
    }
}

TEST(MqttConfig, RemoteClearCodeFromTheServiceManagersCredentialUnlessAFileIsNamed) {
    WorkDir dir;
    ASSERT_EQ(::mkdir("creds", 0700), 0);
    write_file("creds/mqtt-remote-clear", "13579\n", 0400);
    write_file("code", "24680\n", 0600);
    std::optional<mqtt::Config> c;
    std::string error;
    ASSERT_TRUE(read({{"HOUSECTL_MQTT", "mqtt://b"}, {"CREDENTIALS_DIRECTORY", "creds"}}, c, error)) << error;
    EXPECT_EQ(c->remote_clear_code, "13579");
    ASSERT_TRUE(read(
        {{"HOUSECTL_MQTT", "mqtt://b"}, {"CREDENTIALS_DIRECTORY", "creds"}, {"HOUSECTL_MQTT_REMOTE_CLEAR", "code"}}, c,
        error))
        << error;
    EXPECT_EQ(c->remote_clear_code, "24680");
    ASSERT_EQ(::chmod("creds/mqtt-remote-clear", 0644), 0);
    EXPECT_FALSE(read({{"HOUSECTL_MQTT", "mqtt://b"}, {"CREDENTIALS_DIRECTORY", "creds"}}, c, error));
    EXPECT_NE(error.find("the credential mqtt-remote-clear creds/mqtt-remote-clear can be read by others"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("13579"), std::string::npos) << error;
}
