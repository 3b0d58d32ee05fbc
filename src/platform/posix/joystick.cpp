// The game port. Its axes were read through the BIOS joystick service,
// which Linux does not have; the port therefore reads as absent.
#include "platform/posix/posix.h"

namespace posix {
namespace {

class NoGamePort : public Joystick {
public:
    bool read(std::array<int, 4>&) override { return false; }
};

}  // namespace

std::unique_ptr<Joystick> make_joystick() { return std::make_unique<NoGamePort>(); }

}  // namespace posix
