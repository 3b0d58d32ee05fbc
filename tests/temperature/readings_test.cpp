// The readings themselves: the Steinhart-Hart conversion, the game port,
// the A/D card's register accesses and polling, the samples, the averages
// of four, TEMP.LOG, the summary and the debug lines.
#include <cmath>

#include "temperature/temperature.h"
#include "temperature/temperature_fixture.h"

namespace {

// A 100 kOhm thermistor: coefficients for degrees Rankine.
const ThermCalibration Thermistor = {1000, 200, 4.595e-4f, 1.16e-4f, 4.477e-8f};

TEST_F(Temperatures, SteinhartHartInDegreesFahrenheit) {
    c.temp.Therm_calibration[1] = Thermistor;
    double r = 500 * 200.0 + 1000, l = std::log(r);
    double expected = 1 / (4.595e-4 + 1.16e-4 * l + 4.477e-8 * l * l * l) - 459.69;
    ASSERT_TRUE(therm_to_degrees(c, 500, 1));
    EXPECT_NEAR(*therm_to_degrees(c, 500, 1), expected, 0.01);
    EXPECT_NEAR(expected, 76.6, 0.1);
    // Another channel has its own calibration.
    EXPECT_FALSE(therm_to_degrees(c, 500, 2));

    struct Case {
        const char* name;
        ThermCalibration k;
        int16_t count;
    };
    const Case no_temperature[] = {
        {"a negative resistance", {-1000, 200, 4.595e-4f, 1.16e-4f, 4.477e-8f}, 4},
        {"a resistance of 0", {-1000, 200, 4.595e-4f, 1.16e-4f, 4.477e-8f}, 5},
        {"a zero denominator", {1000, 200, 0, 0, 0}, 500},
        {"an infinite result", {1, 0, 1e-45f, 0, 0}, 500},
        {"a resistance beyond single precision", {1000, 3e38f, 4.595e-4f, 1.16e-4f, 4.477e-8f}, 32767},
    };
    for (const Case& k : no_temperature) {
        SCOPED_TRACE(k.name);
        c.temp.Therm_calibration[3] = k.k;
        EXPECT_FALSE(therm_to_degrees(c, k.count, 3));
        // Nor does a reading put anything in the slot.
        house.game_port_counts({500, 500, k.count, 500});
        c.temp.Therm_calibration[1] = Thermistor;
        c.temp.Therm_sample_count = 0;
        c.temp.Therm_samples[3][1] = 55;
        read_thermistors(c);
        EXPECT_EQ(c.temp.Therm_samples[3][1], 55);
        EXPECT_EQ(c.temp.Therm_samples[1][1], 77);  // 76.6 rounded
    }
}

// The four counts come from the game port in channel order; an input that
// never drops within the count limit, like an open one, reads 0.
TEST_F(Temperatures, GamePortCountsInChannelOrder) {
    EXPECT_EQ(house.joystick.read(), (std::array<int16_t, 4>{0, 0, 0, 0}));  // no game port on the bus
    house.game_port_counts({1, 250, 0, Game_port_count_limit});
    EXPECT_EQ(house.joystick.read(), (std::array<int16_t, 4>{1, 250, 0, Game_port_count_limit}));
    house.game_port_counts({Game_port_count_limit + 1, 7, 8, 9});
    EXPECT_EQ(house.joystick.read(), (std::array<int16_t, 4>{0, 7, 8, 9}));
}

// Four readings make a group: slots 1..4 of the thermistors, 0..3 of the
// LM335 sensors, averaged with halves to the even neighbour.
TEST_F(Temperatures, AveragesOfFourRoundHalvesToEven) {
    house.game_port_counts({500, 500, 500, 500});
    struct Case {
        int a, b;
        int16_t average;
    };
    const Case cases[] = {{70, 71, 70}, {71, 72, 72}, {40, 41, 40}, {41, 42, 42}, {-5, -6, -6}, {-4, -5, -4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.a) + ", " + std::to_string(k.b));
        for (int i = 0; i < 4; ++i) {
            int d = i % 2 ? k.b : k.a;
            EXPECT_EQ(c.temp.Therm_sample_count, i);
            EXPECT_EQ(c.temp.LM335_sample_count, i);
            read_thermistors_at({d, d, d, d});
            read_ad_card_at({double(d), double(d), double(d), double(d)});
            EXPECT_EQ(c.temp.Therm_samples[2][static_cast<size_t>(i + 1)], d);
            EXPECT_EQ(c.temp.LM335_samples[4][static_cast<size_t>(i)], d);
            EXPECT_EQ(c.temp.Outside_now, d);
        }
        EXPECT_EQ(c.temp.Therm_sample_count, 0);
        EXPECT_EQ(c.temp.LM335_sample_count, 0);
        for (size_t ch = 1; ch <= 4; ++ch) {
            EXPECT_EQ(c.temp.Therm_avg[ch], k.average);
            EXPECT_EQ(c.temp.LM335_avg[ch], k.average);
        }
    }
    EXPECT_EQ(c.temp.Therm_samples[1][0], 0);  // slot 0 is never written
}

// An open input keeps its slots, so its average is the last real one; a
// disabled set is never read.
TEST_F(Temperatures, OpenInputsAndDisabledThermistorsKeepTheirValues) {
    house.game_port_counts({500, 0, 500, 500});
    c.temp.Therm_avg[2] = 61;
    c.temp.Therm_samples[2] = {0, 60, 61, 62, 63};
    for (int i = 0; i < 4; ++i) read_thermistors_at({70, 99, 70, 70});
    EXPECT_EQ(c.temp.Therm_avg[1], 70);
    EXPECT_EQ(c.temp.Therm_avg[2], 62);  // (60 + 61 + 62 + 63) / 4 = 61.5
    EXPECT_EQ(c.temp.Therm_samples[2], (std::array<int16_t, 5>{0, 60, 61, 62, 63}));

    c.temp.Therm_disabled_flag = 1;
    read_thermistors_at({10, 10, 10, 10});
    EXPECT_EQ(c.temp.Therm_sample_count, 0);
    EXPECT_EQ(c.temp.Therm_samples[1][1], 70);
}

// The register accesses of one channel, in order: select, settle, start,
// poll the status, low byte, high byte.
class BusLog : public sim::BusDevice {
public:
    explicit BusLog(sim::BusDevice& card) : card_(card) {}
    bool claims(uint16_t port) const override { return card_.claims(port); }
    uint8_t in(uint16_t port) override {
        log.push_back("R" + std::to_string(port - 816));
        return card_.in(port);
    }
    void out(uint16_t port, uint8_t value) override {
        log.push_back("W" + std::to_string(port - 816) + "=" + std::to_string(value));
        card_.out(port, value);
    }
    std::vector<std::string> log;
    int status_reads() const { return static_cast<int>(std::count(log.begin(), log.end(), "R2")); }

private:
    sim::BusDevice& card_;
};

TEST_F(Temperatures, OneScanReadsTheCardInOrderAndPollsAtMostTenTimes) {
    BusLog tap(house.ad_card);
    house.bus.attach(&tap);
    house.ad_card.conversion_reads = 2;
    double before = house.clock.elapsed();
    read_ad_card(c);
    const std::vector<std::string> channel_1 = {"W2=0", "W1=0", "R2", "R2", "R2", "R0", "R1"};
    ASSERT_EQ(tap.log.size(), 4 * channel_1.size());
    EXPECT_EQ(std::vector<std::string>(tap.log.begin(), tap.log.begin() + 7), channel_1);
    EXPECT_EQ(tap.log[7], "W2=1");
    EXPECT_EQ(tap.log[21], "W2=3");
    // Each input settles for at least 0.05 s: two changes of the clock tick,
    // the first of which may come at once.
    double settled = house.clock.elapsed() - before;
    EXPECT_GE(settled, 4 * 0.05);
    EXPECT_LE(settled, 8 / Ticks_per_second + 0.001);

    // Nine status reads may still find the conversion done; the tenth ends
    // the scan whatever it finds.
    struct Case {
        int busy_reads;
        bool done;
    };
    for (Case k : {Case{8, true}, Case{9, false}}) {
        SCOPED_TRACE(k.busy_reads);
        tap.log.clear();
        house.ad_card.conversion_reads = k.busy_reads;
        c.temp.LM335_samples[1][1] = 99;
        read_ad_card(c);
        EXPECT_EQ(tap.status_reads(), k.done ? 4 * 9 : 10);
        EXPECT_EQ(c.temp.LM335_samples[1][1] != 99, k.done);
    }
}

TEST_F(Temperatures, TheInputReadBackChoosesTheCalibration) {
    // 50 F as input 0 sees it is count 3200.52 + 0.5: 3201.
    house.lm335({50, 50, 50, 50});
    house.ad_card.reported_input = 7;
    c.test.AD_debug_flag = 1;
    read_ad_card(c);
    int16_t last_row = lm335_degrees(3201, 7);
    EXPECT_EQ(last_row, 49);  // (3201 - 3088.713) / 2.2979 = 48.86
    EXPECT_EQ(c.temp.LM335_samples[1][0], last_row);
    EXPECT_EQ(file_lines("ciodas08.log")[0].substr(0, 3), " 7 ");
    struct Case {
        int count, input;
        int16_t degrees;
    };
    const Case cases[] = {{3088, 0, 0},   {3087, 0, 0}, {3086, 0, -1}, {0, 0, -1372},
                          {4095, 3, 442}, {3093, 3, 0}, {3092, 5, 1}};
    for (const Case& k : cases) EXPECT_EQ(lm335_degrees(k.count, k.input), k.degrees) << k.count << " " << k.input;
}

// With A/D debug on, each channel read writes a CIODAS08.LOG line and an
// AD_DEGS.LOG line, and each scan ends both files with an empty line.
TEST_F(Temperatures, DebugLinesOfAScan) {
    c.test.AD_debug_flag = 1;
    clock_to(14 * 3600 + 5 * 60 + 9);
    c.temp.LM335_sample_count = 2;
    c.temp.LM335_samples[4][2] = 12;  // from four readings before
    // 4.46 F on input 0 is count 3098: high byte 193, low byte 160.
    read_ad_card_at({4.46, 68, 70, 63});
    std::vector<std::string> ciodas = file_lines("ciodas08.log");
    ASSERT_EQ(ciodas.size(), 5u);
    EXPECT_EQ(ciodas[0], " 0" + std::string(12, ' ') + "11000001" + std::string(6, ' ') + "10100000" +
                             std::string(6, ' ') + " 3098 " + std::string(8, ' ') + " 4 ");
    EXPECT_EQ(ciodas[3].substr(0, 14), " 3 " + std::string(11, ' '));
    EXPECT_EQ(ciodas[4], "");
    std::vector<std::string> degs = file_lines("ad_degs.log");
    ASSERT_EQ(degs.size(), 5u);
    EXPECT_EQ(degs[0], "\"14:05:09\",2,4,0,0,12");
    EXPECT_EQ(degs[3], "\"14:05:09\",2,4,68,70,63");
    EXPECT_EQ(degs[4], "");

    // The worked line of a whole scan.
    std::remove("ad_degs.log");
    c.temp.LM335_sample_count = 2;
    read_ad_card_at({41, 68, 70, 63});
    EXPECT_EQ(file_lines("ad_degs.log")[3], "\"14:05:09\",2,41,68,70,63");

    // Debug off: nothing more.
    c.test.AD_debug_flag = 0;
    read_ad_card_at({41, 68, 70, 63});
    EXPECT_EQ(file_lines("ad_degs.log").size(), 5u);
}

// A card that stops finishing its conversions: the scan ends at the tenth
// status read, the channels not reached keep slot k, and the count still
// advances.
TEST_F(Temperatures, AnAbandonedScanKeepsTheChannelsNotReached) {
    c.test.AD_debug_flag = 1;
    c.temp.LM335_sample_count = 1;
    c.temp.LM335_samples[3][1] = 33;
    c.temp.LM335_samples[4][1] = 44;
    house.lm335_degrees = {50, 51, 52, 53};  // the card goes on the bus behind the tap
    // The card sticks when channel 3's conversion starts.
    struct StickAtThird : sim::BusDevice {
        sim::ADCard& card;
        int starts = 0;
        explicit StickAtThird(sim::ADCard& k) : card(k) {}
        bool claims(uint16_t port) const override { return card.claims(port); }
        uint8_t in(uint16_t port) override { return card.in(port); }
        void out(uint16_t port, uint8_t value) override {
            if (port == 817 && ++starts == 3) card.stuck = true;
            card.out(port, value);
        }
    } sticking(house.ad_card);
    BusLog tap(sticking);
    house.bus.attach(&tap);
    read_ad_card(c);
    EXPECT_EQ(c.temp.LM335_samples[1][1], 50);
    EXPECT_EQ(c.temp.LM335_samples[2][1], 51);
    EXPECT_EQ(c.temp.LM335_samples[3][1], 33);
    EXPECT_EQ(c.temp.LM335_samples[4][1], 44);
    EXPECT_EQ(c.temp.LM335_sample_count, 2);
    EXPECT_EQ(c.temp.Outside_now, 50);
    // Channel 3 selected and started, then ten status reads and no more.
    EXPECT_EQ(std::vector<std::string>(tap.log.end() - 12, tap.log.begin() + tap.log.size() - 10),
              (std::vector<std::string>{"W2=2", "W1=0"}));
    EXPECT_EQ(tap.status_reads(), 4 + 4 + 10);  // three busy reads each, then done
    EXPECT_EQ(file_lines("ciodas08.log").size(), 3u);
    EXPECT_EQ(file_lines("ad_degs.log"),
              (std::vector<std::string>{"\"10:00:00\",1,50,0,33,44", "\"10:00:00\",1,50,51,33,44", ""}));

    // No card at all: every scan ends at channel 1, and the fourth reading
    // of the group still forms the averages and writes TEMP.LOG.
    house.bus.detach(&tap);
    house.ad_card_absent();
    c.test.AD_debug_flag = 0;
    for (int i = 0; i < 2; ++i) read_ad_card(c);
    EXPECT_EQ(c.temp.LM335_sample_count, 0);
    EXPECT_EQ(c.temp.LM335_avg[1], 12);  // slots 0, 50, 0, 0
    EXPECT_EQ(file_lines("temp.log").size(), 1u);
}

}  // namespace
