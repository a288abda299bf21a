/*
 * Hands the registry the built-in types one after another, in a fixed order that makes a type
 * known before another that is built on it.
 */
#include "platform/core/core_types.h"

#include "platform/core/audio.h"
#include "platform/core/camera.h"
#include "platform/core/effects.h"
#include "platform/core/lighting.h"
#include "platform/core/registry.h"
#include "platform/core/ui.h"

namespace te {

void register_core_types(Registry& r) {
    // A base before the types built on it: they look it up as they register.
    Binding::register_type(r);
    UiRect::register_type(r);
    // MeshRenderer has a field of this record type, so this line has to stay ahead of its
    // registration.
    Material::register_type(r);
    Canvas::register_type(r);
    Widget::register_type(r);
    Text::register_type(r);
    Image::register_type(r);
    Slider::register_type(r);
    Button::register_type(r);
    AudioSource::register_type(r);
    ButtonClickSound::register_type(r);
    Camera::register_type(r);
    MeshRenderer::register_type(r);
    Light::register_type(r);
    Environment::register_type(r);
    Explosion::register_type(r);
    ParticleEmitter::register_type(r);
    Pulse::register_type(r);
}

}  // namespace te
