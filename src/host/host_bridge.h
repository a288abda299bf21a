#pragma once
// The Java bridge through which the game reaches its Android host (the JNI bridge on Android,
// the development host on desktop, the page in a browser). The app makes the link and hands it
// to the engine in its configuration; the engine owns it and lets go of it when it goes. An
// engine without one runs on the no-Java bridge, and its host helper cannot be created.
//
// Calls that the host makes into the game (a named operation on a named scene object, with one
// text) may come on any thread; they are queued on the running engine and run on the main
// thread at the start of its next frame. With no engine running they are logged and dropped.
#include <cstdint>
#include <memory>

#include "platform/core/engine.h"
#include "platform/java/java_bridge.h"

// The link for EngineConfig::host_link: `bridge` (nullptr: no Java) with its delivery hook,
// which it lets go of when it goes.
std::shared_ptr<te::HostLink> make_host_link(std::unique_ptr<te::JavaBridge> bridge);

// The bridge of the engine's link (the no-Java bridge when it has none). Main thread only.
te::JavaBridge& host_bridge(const te::Engine& engine);
// A number the engine's link has and no other link of this process ever had; 0 for none. What
// a bridge made (the host helper) is used only with the link it came from.
std::uint64_t host_link_serial(const te::Engine& engine);
