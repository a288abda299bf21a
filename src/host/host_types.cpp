/*
 * Passes the registry to the two message components, each of which registers itself.
 */
#include "host/host_types.h"

#include "host/recive_android_msg_util.h"
#include "host/send_msg_android_util.h"
#include "platform/core/registry.h"

void register_host_types(te::Registry& registry) {
    SendMsgAndroidUtil::register_type(registry);
    ReciveAndroidMsgUtil::register_type(registry);
}
