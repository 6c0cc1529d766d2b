// The checking plug-in base and the host proxy, with a small plug-in of their own.

#include "platform/clap/Plugin.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

const clap_plugin_descriptor_t kBaseDescriptor{
    CLAP_VERSION_INIT, "test.plugin", "Test", "", "", "", "", "1", "", nullptr};

// Throws from its main-thread operations and exposes the host proxy.
class ThrowingPlugin final : public clap::helpers::Plugin {
public:
    explicit ThrowingPlugin(const clap_host_t* host) : Plugin(&kBaseDescriptor, host) {}
    using Plugin::host;

protected:
    bool activate(double, uint32_t, uint32_t) override { throw std::bad_alloc(); }
    bool implementsParams() const noexcept override { return true; }
    bool paramsInfo(uint32_t, clap_param_info_t&) const override {
        throw std::runtime_error("boom");
    }
};

struct Instance {
    explicit Instance(zvtest::FakeHost::Offer offer = {}) : host(offer) {
        object = new ThrowingPlugin(host.host());
        plugin = object->clapPlugin();
        plugin->init(plugin);
    }
    ~Instance() { plugin->destroy(plugin); }
    zvtest::FakeHost host;
    ThrowingPlugin* object;
    const clap_plugin_t* plugin;
};

TEST(PluginBase, ExceptionsNeverCrossTheAbi) {
    Instance p;
    EXPECT_FALSE(p.plugin->activate(p.plugin, 48000, 1, 64));
    const auto* params =
        static_cast<const clap_plugin_params_t*>(p.plugin->get_extension(p.plugin, "clap.params"));
    clap_param_info_t info{};
    EXPECT_FALSE(params->get_info(p.plugin, 0, &info));
    ASSERT_EQ(p.host.logs().size(), 2u);
    EXPECT_EQ(p.host.logs()[1], "clap_plugin_params.get_info() failed inside the plug-in");
    EXPECT_FALSE(p.plugin->start_processing(p.plugin)) << "the failed activation left it inactive";
}

TEST(HostProxy, MissingEntriesAreReportedByExtensionName) {
    zvtest::FakeHost::Offer offer;
    offer.stateMarkDirtyEntry = false;
    offer.latencyChangedEntry = false;
    Instance p(offer);
    p.object->host().stateMarkDirty();
    p.object->host().latencyChanged();
    const std::vector<std::string> expected{"clap_host_state is partially implemented",
                                            "clap_host_latency is partially implemented"};
    EXPECT_EQ(p.host.logs(), expected);
    EXPECT_EQ(p.host.count("state.mark_dirty"), 0);
}

TEST(HostProxy, WrongThreadIsReportedAndTheCallStillMade) {
    Instance p;
    p.host.onMainThread = false;
    p.object->host().paramsRescan(CLAP_PARAM_RESCAN_INFO);
    EXPECT_EQ(p.host.count("params.rescan 4"), 1);
    ASSERT_EQ(p.host.logs().size(), 1u);
    EXPECT_NE(p.host.logs()[0].find("clap_host_params.rescan()"), std::string::npos);
    p.host.onMainThread = true;
}

TEST(HostProxy, AbsentExtensionsAreSkippedAndLogsFallBackToStderr) {
    zvtest::FakeHost::Offer none;
    none.log = none.threadCheck = none.params = none.state = none.latency = none.tail = false;
    Instance p(none);
    testing::internal::CaptureStderr();
    p.object->host().paramsRescan(CLAP_PARAM_RESCAN_ALL);
    p.object->host().tailChanged();
    p.object->host().log(CLAP_LOG_WARNING, "no log here");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no log here\n");
    EXPECT_TRUE(p.host.calls.empty());
}

} // namespace
