#include "platform/packages/input_axes.h"

#include <set>

#include "platform/core/engine.h"

namespace te {

namespace {

// Remembers what was published and zeroes it when a new scene is in.
class PublishedAxes : public EngineSystem {
  public:
    explicit PublishedAxes(Engine& engine) : engine_(engine) {}
    int order() const override { return system_order("PublishedAxes"); }
    void add(const std::string& name) { names_.insert(name); }
    void scene_loaded() override {
        for (const std::string& name : names_)
            engine_.input().set_axis(name, 0);
    }

  private:
    Engine& engine_;
    std::set<std::string> names_;
};

}  // namespace

void publish_axis(Engine& engine, const std::string& name, float value) {
    if (name.empty()) return;
    engine.system<PublishedAxes>().add(name);
    engine.input().set_axis(name, value);
}

}  // namespace te
