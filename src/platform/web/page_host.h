#pragma once
// The host of the browser build: the page. The game's calls go to the page's host object
// (`Module.host.invoke(text)`, src/platform/web/shell.html); the page answers by calling
// `Module.teHostCall(object, op, text)`, which queues the call on the running engine as a
// Java host's calls are. Outside a browser there is no page: the bridge says so in every error.
#include <memory>

#include "platform/java/java_bridge.h"

namespace te {

std::unique_ptr<JavaBridge> make_page_host_bridge();

}  // namespace te
