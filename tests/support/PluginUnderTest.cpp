/*
 * Opens the plug-in module once per path and keeps it open for the process, then creates one
 * instance through its factory for a FakeHost, without calling init; the destructor or an early
 * destroy() releases it, and a second destroy() finds the null pointer and does nothing.
 */
#include "PluginUnderTest.h"

#include <map>
#include <stdexcept>

namespace zvtest {

const zvhost::PluginModule& pluginModule(const std::string& path) {
    // A function-local static, so open() is called at most once per path, and the returned
    // reference stays valid until the program exits.
    static std::map<std::string, std::unique_ptr<zvhost::PluginModule>> modules;
    auto& module = modules[path];
    if (!module) {
        module = std::make_unique<zvhost::PluginModule>();
        std::string error;
        if (!module->open(path, error)) throw std::runtime_error(error);
    }
    return *module;
}

PluginUnderTest::PluginUnderTest(const std::string& modulePath, FakeHost::Offer offer,
                                 const char* hostName)
    : host(offer, hostName) {
    const clap_plugin_factory_t* factory = pluginModule(modulePath).factory();
    plugin_ = factory->create_plugin(factory, host.host(), "com.ostrova.zorvalinth");
    if (!plugin_) throw std::runtime_error("create_plugin failed");
}

PluginUnderTest::~PluginUnderTest() {
    destroy();
}

void PluginUnderTest::destroy() {
    if (plugin_) plugin_->destroy(plugin_);
    plugin_ = nullptr;
}

} // namespace zvtest
