#pragma once

#include "FakeHost.h"
#include "tools/headless/PluginModule.h"

#include <memory>
#include <string>

namespace zvtest {

// The built plug-in module, opened once per test program through dlopen and clap_entry exactly
// as a host opens it.
const zvhost::PluginModule& pluginModule(const std::string& path);

// One plug-in instance created through the module's factory with a recording FakeHost; destroyed
// through its record when the object goes.
class PluginUnderTest {
public:
    PluginUnderTest(const std::string& modulePath, FakeHost::Offer offer = {},
                    const char* hostName = "zv-test-host");
    ~PluginUnderTest();
    PluginUnderTest(const PluginUnderTest&) = delete;
    PluginUnderTest& operator=(const PluginUnderTest&) = delete;

    [[nodiscard]] const clap_plugin_t* operator->() const noexcept { return plugin_; }
    [[nodiscard]] const clap_plugin_t* get() const noexcept { return plugin_; }
    template <class Ext> [[nodiscard]] const Ext* extension(const char* id) const {
        return static_cast<const Ext*>(plugin_->get_extension(plugin_, id));
    }
    // Destroys the instance now (for tests of destruction itself).
    void destroy();

    FakeHost host;

private:
    const clap_plugin_t* plugin_ = nullptr;
};

} // namespace zvtest
