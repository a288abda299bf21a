#include "platform/core/core_types.h"

#include "platform/core/audio.h"
#include "platform/core/camera.h"
#include "platform/core/effects.h"
#include "platform/core/lighting.h"
#include "platform/core/registry.h"
#include "platform/core/ui.h"

namespace te {

void register_core_types(Registry& r) {
    r.record<Binding>("Binding")
        .field("target", &Binding::target)
        .field("component", &Binding::component)
        .field("op", &Binding::op)
        .field("arg", &Binding::arg)
        .field("dynamic", &Binding::dynamic);
    r.record<UiRect>("UiRect")
        .field("anchor", &UiRect::anchor)
        .field("offset", &UiRect::offset)
        .field("size", &UiRect::size);
    r.record<Material>("Material")
        .field("name", &Material::name)
        .field("color", &Material::color)
        .field("texture", &Material::texture)
        .field("emission", &Material::emission);

    r.component<Canvas>("Canvas").field("sort_order", &Canvas::sort_order);
    r.component<Widget>("Widget").field("rect", &Widget::rect);
    r.component<Text>("Text")
        .base<Widget>()
        .field("text", &Text::text)
        .field("color", &Text::color)
        .field("font_size", &Text::font_size)
        .field("align", &Text::align)
        .field("wrap", &Text::wrap);
    r.component<Image>("Image")
        .base<Widget>()
        .field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("fill_method", &Image::fill_method)
        .field("fill", &Image::fill, &Image::set_fill);
    r.component<Slider>("Slider")
        .base<Widget>()
        .field("value", &Slider::value, &Slider::set_initial_value)
        .field("min_value", &Slider::get_min_value, &Slider::set_min_value)
        .field("max_value", &Slider::get_max_value, &Slider::set_max_value)
        .field("whole_numbers", &Slider::get_whole_numbers, &Slider::set_whole_numbers)
        .field("interactable", &Slider::interactable)
        .field("direction", &Slider::direction)
        .field("axis", &Slider::axis)
        .field("background_color", &Slider::background_color)
        .field("fill_color", &Slider::fill_color)
        .field("handle_color", &Slider::handle_color)
        .field("on_value_changed", &Slider::on_value_changed)
        .op("set_value", &Slider::set_value);
    r.component<Button>("Button")
        .base<Widget>()
        .field("interactable", &Button::interactable)
        .field("on_click", &Button::on_click)
        .field("label", &Button::label)
        .field("label_color", &Button::label_color)
        .field("font_size", &Button::font_size)
        .field("normal_color", &Button::normal_color)
        .field("hovered_color", &Button::hovered_color)
        .field("pressed_color", &Button::pressed_color)
        .field("disabled_color", &Button::disabled_color)
        .field("key", &Button::key);

    r.component<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake)
        .field("mute", &AudioSource::mute)
        .field("priority", &AudioSource::priority)
        .field("spatial_blend", &AudioSource::spatial_blend)
        .field("min_distance", &AudioSource::min_distance)
        .field("max_distance", &AudioSource::max_distance)
        .op("play", &AudioSource::play)
        .op("stop", &AudioSource::stop);

    r.component<Camera>("Camera")
        .field("field_of_view", &Camera::field_of_view)
        .field("near_clip", &Camera::near_clip)
        .field("far_clip", &Camera::far_clip)
        .field("depth", &Camera::depth)
        .field("background", &Camera::background);
    r.component<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::material)
        .field("cast_shadows", &MeshRenderer::cast_shadows);
    r.component<Light>("Light")
        .field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("shadows", &Light::shadows);
    r.component<Environment>("Environment")
        .field("sky_top", &Environment::sky_top)
        .field("sky_horizon", &Environment::sky_horizon)
        .field("ambient_sky", &Environment::ambient_sky)
        .field("ambient_ground", &Environment::ambient_ground)
        .field("fog", &Environment::fog)
        .field("fog_color", &Environment::fog_color)
        .field("fog_start", &Environment::fog_start)
        .field("fog_end", &Environment::fog_end)
        .field("shadow_distance", &Environment::shadow_distance);
    r.component<Explosion>("Explosion")
        .field("particles", &Explosion::particles)
        .field("duration", &Explosion::duration)
        .field("radius", &Explosion::radius)
        .field("particle_size", &Explosion::particle_size)
        .field("color", &Explosion::color)
        .field("flash_color", &Explosion::flash_color)
        .field("flash_intensity", &Explosion::flash_intensity)
        .field("flash_range", &Explosion::flash_range)
        .field("flash_time", &Explosion::flash_time)
        .field("seed", &Explosion::seed);
}

}  // namespace te
