#pragma once
// The Java bridge through which the game reaches its Android host. The app sets it once at
// start-up (the JNI bridge on Android, the development host on desktop); until then, and after
// it is cleared, the game runs on the no-Java bridge and its host helper cannot be created.
//
// Calls that the host makes into the game (a named operation on a named scene object, with one
// text) may come on any thread; they are queued on the running engine and run on the main
// thread at the start of its next frame. With no engine running they are logged and dropped.
#include <memory>

#include "platform/java/java_bridge.h"

// Main thread only. Replaces the bridge (nullptr: back to no Java) and installs its delivery
// hook. The host helper belongs to the bridge that made it, so the outgoing bridge's lookup is
// reset and the next lookup creates a helper on the new bridge.
void set_host_bridge(std::unique_ptr<te::JavaBridge> bridge);

// The bridge in use. Main thread only.
te::JavaBridge& host_bridge();
