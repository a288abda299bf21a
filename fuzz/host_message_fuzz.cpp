// Fuzz target: calls from the host into the game. The input is a list of messages, one a line,
// each "object<TAB>operation<TAB>argument". A first byte that is odd makes the rest UTF-16LE,
// as Java strings cross the bridge, converted strictly like the JNI bridge does; otherwise the
// rest is UTF-8 text as delivered after conversion.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_file.h"
#include "game/game_types.h"
#include "host/host_bridge.h"
#include "platform/core/core.h"
#include "platform/java/java_text.h"

namespace {

// A host that takes every message and keeps the hook its calls come through.
class FuzzHost final : public te::JavaBridge {
  public:
    explicit FuzzHost(te::JavaDeliverFn* hook) : hook_(hook) {}
    bool has_java() const noexcept override { return true; }
    std::string describe() const override { return "fuzz host"; }
    te::JavaCreateResult create_object(std::string_view class_name) noexcept override {
        return {te::JavaObject(std::make_shared<te::JavaObject::Holder>(std::string(class_name))),
                {}};
    }
    te::JavaCallResult call_void(const te::JavaObject&, std::string_view,
                                 std::string_view) noexcept override {
        return {true, {}};
    }
    void set_deliver_handler(te::JavaDeliverFn handler) override { *hook_ = std::move(handler); }

  private:
    te::JavaDeliverFn* hook_;
};

constexpr const char* kScene = R"({"objects": [
  {"id": "bridge", "name": "Bridge", "components": [{"type": "SendMsgAndroidUtil"}]},
  {"id": "rx", "name": "AndroidMsgReceiver", "components": [{"type": "ReciveAndroidMsgUtil"}]}
]})";

std::vector<std::string> split(std::string_view text, char at, std::size_t parts) {
    std::vector<std::string> out;
    while (out.size() + 1 < parts) {
        const std::size_t p = text.find(at);
        if (p == std::string_view::npos) break;
        out.emplace_back(text.substr(0, p));
        text.remove_prefix(p + 1);
    }
    out.emplace_back(text);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static te::JavaDeliverFn hook;
    static const bool ready = [] {
        te::Log::set_stderr_enabled(false);
        return true;
    }();
    (void)ready;
    static const te::Registry types({register_game_types});
    if (size == 0) return 0;

    std::string text;
    if (data[0] & 1) {
        std::u16string units;
        for (std::size_t i = 1; i + 1 < size; i += 2)
            units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        auto utf8 = te::java_text::utf16_to_utf8(units);
        if (!utf8) return 0;  // the bridge drops such a call with a log line
        text = std::move(*utf8);
    } else {
        text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    }

    te::EngineConfig config;
    config.registry = &types;
    config.data_dir = fuzz::scratch_folder();  // what a scene saves stays out of the player's
    config.host_link = make_host_link(std::make_unique<FuzzHost>(&hook));
    te::Engine engine(std::move(config));
    engine.load_scene_text("Fuzz", kScene, "fuzz.json");
    int sent = 0;
    for (const std::string& line : split(text, '\n', 64)) {
        std::vector<std::string> f = split(line, '\t', 3);
        f.resize(3);
        hook(f[0], f[1], f[2]);
        if (++sent % 4 == 0) engine.step(1.0f / 60.0f);
    }
    engine.step(1.0f / 60.0f);
    return 0;
}
