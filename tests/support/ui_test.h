#pragma once
// A headless engine with the UI's pointer and focus handling, and where its widgets stand.
#include "platform/core/ui_input.h"
#include "support/engine_test.h"

namespace te::test {

class UiTest : public EngineTest {
  protected:
    using EngineTest::EngineTest;
    UiInput& ui() { return engine().system<UiInput>(); }
    template <class T>
    T& widget(const char* name) {
        return *find(name).template get_component<T>();
    }
    // The window pixel at the centre of a widget, or at a point 0..1 inside it.
    Vec2 at(const char* name, Vec2 local = {0.5f, 0.5f}) {
        const UiBox box = layout(*find(name).get_component<Widget>(), ui().screen());
        return ui().screen().to_window(box.min + local * box.size());
    }
};

}  // namespace te::test
