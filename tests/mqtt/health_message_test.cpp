// The health report of a simulated house as a broker's subscriber gets it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "house/house.h"
#include "mqtt/bridge.h"
#include "mqtt/broker.h"
#include "mqtt/health_message.h"
#include "platform/posix/posix.h"
#include "support/workdir.h"

namespace {

// The time zone for the length of a test.
class Zone {
public:
    explicit Zone(const char* tz) {
        if (const char* was = std::getenv("TZ")) before_ = was, had_ = true;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~Zone() {
        if (had_) ::setenv("TZ", before_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string before_;
    bool had_ = false;
};

}  // namespace

TEST(HealthMessage, RetainedReportOnChangeNeverEachCycle) {
    std::string why = testbroker::missing(false);
    if (!why.empty()) GTEST_SKIP() << why;
    WorkDir dir;
    Zone utc("UTC0");
    testbroker::Broker broker(dir.path() + "/broker", false);
    mqtt::Config config;
    config.host = "127.0.0.1";
    config.port = broker.port();
    std::string error;
    std::unique_ptr<Files> files = posix::make_files();
    auto bridge = mqtt::Bridge::start(config, error, *files);
    ASSERT_TRUE(bridge) << error;
    ASSERT_TRUE(testbroker::Subscriber::wait([&] { return bridge->connected(); }, 10));
    testbroker::Subscriber early(broker, "housectl/health");

    sim::House h(2025, 1, 15, 12 * 3600.0);
    h.ad_card_present();
    h.controller.publisher = bridge.get();
    h.serial.com2_absent = true;
    h.speaker.absent = true;
    h.at(10, [](sim::House& x) { x.speaker.absent = false; });
    h.run(20);

    const std::string missing_speaker = "\"speaker\":{\"state\":\"missing\",\"since\":\"2025-01-15T12:00:";
    const std::string speaker_back = "\"speaker\":{\"state\":\"ok\",\"since\":\"2025-01-15T12:00:1";
    // A subscriber that comes later gets the newest report, retained.
    testbroker::Subscriber late(broker, "housectl/health");
    ASSERT_TRUE(testbroker::Subscriber::wait([&] { return !late.payloads("housectl/health").empty(); }, 10));
    std::string report = late.payloads("housectl/health").back();
    EXPECT_TRUE(std::regex_search(report, std::regex("^\\{\"ts\":\"2025-01-15T12:00:[0-9]{2}\\+00:00\",\"faults\":1,")))
        << report;
    EXPECT_NE(report.find("\"COM2\":{\"state\":\"missing\",\"since\":\"2025-01-15T12:00:00+00:00\"}"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(speaker_back), std::string::npos) << report;
    EXPECT_NE(report.find("\"house.log\":{\"state\":\"ok\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"A/D card\":{\"state\":\"ok\""), std::string::npos) << report;
    EXPECT_EQ(report.find(missing_speaker), std::string::npos) << report;

    // Twenty cycles: the first ones' reports as each device is first seen,
    // and the speaker's return, each once.
    ASSERT_TRUE(testbroker::Subscriber::wait(
        [&] {
            std::vector<std::string> got = early.payloads("housectl/health");
            return !got.empty() && got.back() == report;
        },
        10));
    std::vector<std::string> all = early.payloads("housectl/health");
    EXPECT_LE(all.size(), 4u);
    EXPECT_NE(all.front().find(missing_speaker), std::string::npos) << all.front();
}
