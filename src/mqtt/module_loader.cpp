// Loading the MQTT bridge's module: by its full path, never through the
// library search path, which the caller's environment chooses.
#include <dlfcn.h>
#include <sys/stat.h>

#include <vector>

#include "health/publisher.h"
#include "mqtt/module.h"

namespace mqtt {

// Candidates are tried in order and the first that is a regular file wins; stat follows symbolic
// links, so a link to the module counts too. With "/usr/bin/" as `program_dir`,
// /usr/bin/housectl-mqtt.so is tried first.
std::string find_module(const std::string& program_dir) {
    std::vector<std::string> places;
    // An empty directory would leave the bare module name, which stat looks up in the working
    // directory and dlopen in the library search path.
    if (!program_dir.empty()) {
        places.push_back(program_dir + Module_name);
        places.push_back(program_dir + "../" HOUSECTL_MODULE_SUBDIR "/" + Module_name);
    }
    places.push_back(std::string(HOUSECTL_MODULE_DIR "/") + Module_name);
    for (const std::string& p : places) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return p;
    }
    return "";
}

std::unique_ptr<Publisher> load_bridge(const std::string& path, const Config& config, std::string& error, Files& files,
                                       SystemLog* log, RemoteClear* remote) {
    const std::string missing = "HOUSECTL_MQTT is set, but the MQTT bridge cannot be loaded: ";
    if (path.empty()) {
        error = missing + Module_name +
                " is not installed beside housectl, in " HOUSECTL_MODULE_SUBDIR
                " of the prefix housectl is installed in, nor in " HOUSECTL_MODULE_DIR
                " (from the Debian packages: install housectl-mqtt)";
        return nullptr;
    }
    // Never closed: the bridge's code must outlive the bridge.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the module's functions during the load, so an unresolved one is reported
    // here and not at a later call.
    if (!module) {
        error = missing + ::dlerror();
        return nullptr;
    }
    auto start = reinterpret_cast<StartFunction>(::dlsym(module, Start_symbol));
    if (!start) {
        error = missing + path + " has no entry point " + Start_symbol;
        return nullptr;
    }
    // When the start fails, `error` is set by the module and the null becomes an empty pointer.
    return std::unique_ptr<Publisher>(start(config, error, files, log, remote));
}

}  // namespace mqtt
