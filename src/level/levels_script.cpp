/*
 * Hides the two walking characters while remembering them, then shows the remembered ones on
 * request. GetActivePerson must have found a character once before ActivateLevelPerson can show
 * it.
 */
#include "level/levels_script.h"

#include "platform/core/registry.h"
#include "platform/core/scene.h"

void Levels_Script::GetActivePerson() {
    if (te::SceneObject* person = scene().find_with_tag("Person")) {
        mPerson = person;
        // Hidden objects escape the tag search, so a repeated call finds nothing and leaves the
        // reference as it was.
        person->set_active(false);
    }
    if (te::SceneObject* man = scene().find_with_tag("StandingMan")) {
        mStandingMan = man;
        man->set_active(false);
    }
}

void Levels_Script::ActivateLevelPerson() {
    if (te::SceneObject* person = mPerson.get()) person->set_active(true);
    if (te::SceneObject* man = mStandingMan.get()) man->set_active(true);
}

void Levels_Script::register_type(te::Registry& r) {
    r.component<Levels_Script>("Levels_Script")
        .field("mPerson", &Levels_Script::mPerson)
        .field("mStandingMan", &Levels_Script::mStandingMan)
        .op("GetActivePerson", &Levels_Script::GetActivePerson)
        .op("ActivateLevelPerson", &Levels_Script::ActivateLevelPerson);
}
