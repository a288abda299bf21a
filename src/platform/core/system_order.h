#pragma once
// Every engine system's place in the frame, in one list: within each phase the systems run by
// this order, lower first. A system's order() reads its place from here by name, so the
// frame's order is read in one spot and never rests on which system was made first; no two
// systems share a place. docs/frame-order.md shows this list; a test holds the two together.
#include <array>
#include <string_view>

namespace te {

struct SystemPlace {
    int order;
    std::string_view system;  // its class
    std::string_view role;    // what it does in the frame, as the doc says it
    std::string_view phases;  // the phases and scene hooks it takes part in
};

inline constexpr std::array kSystemOrder{
    SystemPlace{0, "PhysicsWorld", "the Bullet world: one step, then trigger and collision events",
                "physics_step, scene_unloading, scene_loaded"},
    SystemPlace{10, "VehicleSystem", "every car's vehicle step, on the world just stepped",
                "physics_step"},
    SystemPlace{20, "UiInput", "pointers, touches, keys and pad buttons on the UI",
                "input, scene_unloading"},
    SystemPlace{30, "SdlInput",
                "keyboard, mouse, touch and game controllers (the window loop hands it SDL's "
                "events)",
                "none"},
    SystemPlace{40, "PublishedAxes", "zeroes the axes the scene before published", "scene_loaded"},
    SystemPlace{50, "ScreenFader", "the fader's cover, on unscaled time",
                "late_frame, scene_loaded"},
    SystemPlace{60, "Services", "the platform services: due reminders, about once a second",
                "late_frame"},
    SystemPlace{65, "SettingsStore", "the player's settings, told to those who apply them", "none"},
    SystemPlace{66, "Translations", "the language of the texts the player sees", "none"},
    SystemPlace{70, "DevHostAnswers",
                "the development host's answers, posted for the next frame's host calls",
                "late_frame"},
    SystemPlace{100, "Renderer",
                "the 3D view of the scene (records moving bodies for interpolation)",
                "physics_step, render, scene_staged, scene_unloading"},
    SystemPlace{150, "MixerSystem", "sound sources and the mixer", "audio"},
    SystemPlace{200, "UiRenderer", "UI drawing, above the 3D view", "render, scene_loaded"},
    SystemPlace{1000, "RenderOverUi", "the renderer's passes over the UI: the fader's cover",
                "render"},
    SystemPlace{1010, "InputRecorder", "a recording of what the devices gave this frame",
                "input, audio"},
    SystemPlace{1020, "InputReplayer", "a recording's inputs, in place of the devices'",
                "input, audio"},
};

// The place of `system`; a name missing from the list does not compile.
consteval int system_order(std::string_view system) {
    for (const SystemPlace& place : kSystemOrder)
        if (place.system == system) return place.order;
    throw "every engine system has its place in kSystemOrder";
}

namespace detail {
consteval bool places_rise() {
    for (std::size_t i = 1; i < kSystemOrder.size(); ++i)
        if (kSystemOrder[i - 1].order >= kSystemOrder[i].order) return false;
    return true;
}
}  // namespace detail
static_assert(detail::places_rise(), "kSystemOrder is written in order, one system per place");

}  // namespace te
